#include "app/headless/validate_command.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <nlohmann/json.hpp>
#include "app/headless/host.h"
#include "app/headless/temp_folder.h"
#include "arena/enemy_ctrl.h"
#include "core/game_core.h"
#include "core/scenes.h"
#include "platform/core/engine.h"
#include "platform/core/scene_loader.h"
#include "platform/core/scene_object.h"
#include "platform/services/log.h"
#include "platform/services/settings.h"

namespace ff::app {

namespace {

std::string content_relative(const std::filesystem::path& file, const std::filesystem::path& content_dir) {
  return file.lexically_normal().lexically_relative(std::filesystem::path(content_dir).lexically_normal()).generic_string();
}

// "/objects/2/components/0/EnemySets": where the field of the first `type` component of the
// object at `object_path` is written in a scene file; the object path and field when the object
// is not written out there (it came from a placed template).
std::string place_of(const std::filesystem::path& file, const std::string& object_path, const std::string& type,
                     const std::string& field) {
  const std::string fallback = object_path + ":" + type + "." + field;
  std::ifstream in(file);
  const nlohmann::json scene = nlohmann::json::parse(in, nullptr, false);
  if (!scene.is_object()) return fallback;
  std::string place;
  const nlohmann::json* objects = scene.contains("objects") ? &scene["objects"] : nullptr;
  const nlohmann::json* found = nullptr;
  size_t from = 0;
  while (objects && objects->is_array() && from <= object_path.size()) {
    const size_t to = std::min(object_path.find('/', from), object_path.size());
    const std::string name = object_path.substr(from, to - from);
    found = nullptr;
    for (size_t i = 0; i < objects->size() && !found; ++i)
      if ((*objects)[i].value("name", "") == name) {
        found = &(*objects)[i];
        place += (place.empty() ? "/objects/" : "/children/") + std::to_string(i);
      }
    if (!found) return fallback;
    from = to + 1;
    objects = found->contains("children") ? &(*found)["children"] : nullptr;
  }
  if (!found || !found->contains("components")) return fallback;
  const nlohmann::json& components = (*found)["components"];
  for (size_t i = 0; components.is_array() && i < components.size(); ++i)
    if (components[i].value("type", "") == type) return place + "/components/" + std::to_string(i) + "/" + field;
  return fallback;
}

// What no single file can know, once the boot scene holds the game core: the scenes it opens by
// build index must exist, and the arena's per-level lists must cover every level of the first
// pass, which is the game core's MaxLevel. Run only on sound files, since it opens the scenes.
void check_levels_cover_max_level(Host& host, const std::filesystem::path& content_dir, std::vector<LoadProblem>& out) {
  Engine& engine = host.engine();
  const SceneEntry* boot = nullptr;
  for (const SceneEntry& s : engine.scene_catalog())
    if (s.build_index == game::kBootScene) boot = &s;
  if (!boot) return;
  engine.load_scene_now(*boot);
  const std::vector<game::GameCore*> cores = engine.find_components<game::GameCore>(true);
  if (cores.empty()) return;
  // The game core moves between the forge and the arena by build index.
  for (const auto& [index, what] : {std::pair{game::kForgeScene, "the forge"}, std::pair{game::kArenaScene, "the arena"}}) {
    bool listed = false;
    for (const SceneEntry& s : engine.scene_catalog()) listed = listed || s.build_index == index;
    if (!listed)
      out.push_back({"scenes.json", "/scenes", "the boot scene's GameCore opens scene " + std::to_string(index) + " (" +
                                                   what + ") by build index, but no scene has build_index " +
                                                   std::to_string(index)});
  }
  const int32_t max_level = cores.front()->max_level();
  for (const SceneEntry& scene : engine.scene_catalog()) {
    if (&scene == boot) continue;
    engine.load_scene_now(scene);
    for (const game::EnemyCtrl* c : engine.find_components<game::EnemyCtrl>(true)) {
      const std::string object = c->object().path();
      auto check = [&](const std::vector<ObjectRef>& list, const char* name) {
        if (list.size() < static_cast<size_t>(max_level))
          out.push_back({content_relative(scene.file, content_dir), place_of(scene.file, object, "EnemyCtrl", name),
                         std::string(name) + " has " + std::to_string(list.size()) + " entries, but the boot scene's "
                             "GameCore plays levels 1 to " + std::to_string(max_level) +
                             " (MaxLevel), and each needs one"});
      };
      check(c->EnemySets, "EnemySets");
      check(c->Unlocks, "Unlocks");
    }
  }
}

}  // namespace

std::vector<LoadProblem> validate_content(const std::filesystem::path& content_dir) {
  HostConfig config;
  config.content_dir = content_dir;
  // A folder of scenes alone (a test fixture) is checked with the shipped settings.
  config.settings_file = std::filesystem::exists(content_dir / "settings.toml")
                             ? content_dir / "settings.toml"
                             : std::filesystem::path(FF_CONTENT_DIR) / "settings.toml";
  std::vector<LoadProblem> problems;
  // An empty scene catalogue in a folder of its own: when content/scenes.json itself is broken,
  // the engine is built over this one so that every other file can still be checked.
  std::optional<TempFolder> stand_in;
  std::unique_ptr<Host> host;
  try {
    try {
      host = std::make_unique<Host>(config);
    } catch (const LoadError& e) {  // the scene catalogue itself is broken: report it, check the rest
      problems = e.problems();
      config.content_dir = stand_in.emplace("forgefire-validate").path();
      std::ofstream(config.content_dir / "scenes.json") << R"({"scenes": []})";
      host = std::make_unique<Host>(config);
    }
  } catch (const SettingsError& e) {
    for (const std::string& p : e.problems()) problems.push_back({"settings.toml", "", p});
    return problems;
  }
  Engine& engine = host->engine();

  std::vector<std::filesystem::path> files;
  for (const SceneEntry& s : engine.scene_catalog()) files.push_back(s.file);
  std::set<std::filesystem::path> seen;
  for (const auto& f : files) seen.insert(std::filesystem::weakly_canonical(f));
  std::vector<std::filesystem::path> templates;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(content_dir, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    const auto& path = it->path();
    if (!it->is_regular_file() || path.extension() != ".json") continue;
    if (path.lexically_relative(content_dir) == "scenes.json") continue;
    if (seen.insert(std::filesystem::weakly_canonical(path)).second) templates.push_back(path);
  }
  std::sort(templates.begin(), templates.end());  // the same report on every machine
  files.insert(files.end(), templates.begin(), templates.end());

  if (ec) problems.push_back({content_dir.string(), "", "cannot list the folder: " + ec.message()});
  for (const auto& file : files) {
    auto found = validate_content_file(engine, file, content_dir);
    problems.insert(problems.end(), found.begin(), found.end());
  }
  if (problems.empty()) {
    try {
      check_levels_cover_max_level(*host, content_dir, problems);
    } catch (const LoadError& e) {  // sound on their own, the scenes still failed to open together
      problems.insert(problems.end(), e.problems().begin(), e.problems().end());
    }
  }
  return problems;
}

int validate_command(const std::filesystem::path& content_dir, std::ostream& out) {
  // The report is the problem list; the engine's own start-up lines would only clutter it.
  struct Quiet {
    bool was = log().stderr_enabled();
    Quiet() { log().set_stderr_enabled(false); }
    ~Quiet() { log().set_stderr_enabled(was); }
  } quiet;
  std::vector<LoadProblem> problems;
  try {
    problems = validate_content(content_dir);
  } catch (const std::exception& e) {  // not the content: the checking itself could not run
    out << "forgefire validate: " << e.what() << "\n";
    return 1;
  }
  for (const LoadProblem& p : problems) out << p.to_string() << "\n";
  if (!problems.empty()) {
    out << "forgefire validate: " << problems.size() << " problem" << (problems.size() == 1 ? "" : "s") << " in "
        << content_dir.string() << "\n";
    return 1;
  }
  out << "forgefire validate: " << content_dir.string() << " has no problems\n";
  return 0;
}

}  // namespace ff::app
