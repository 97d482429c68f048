#include "app/headless/validate_command.h"

#include <algorithm>
#include <set>
#include "app/headless/host.h"
#include "platform/core/engine.h"
#include "platform/core/scene_loader.h"
#include "platform/services/settings.h"

namespace ff::app {

std::vector<LoadProblem> validate_content(const std::filesystem::path& content_dir) {
  HostConfig config;
  config.content_dir = content_dir;
  // A folder of scenes alone (a test fixture) is checked with the shipped settings.
  if (!std::filesystem::exists(content_dir / "settings.toml"))
    config.settings_file = std::filesystem::path(FF_CONTENT_DIR) / "settings.toml";
  std::unique_ptr<Host> host;
  try {
    host = std::make_unique<Host>(config);
  } catch (const LoadError& e) {
    return e.problems();  // the scene catalogue itself is broken
  } catch (const SettingsError& e) {
    std::vector<LoadProblem> out;
    for (const std::string& p : e.problems()) out.push_back({"settings.toml", "", p});
    return out;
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

  std::vector<LoadProblem> problems;
  if (ec) problems.push_back({content_dir.string(), "", "cannot list the folder: " + ec.message()});
  for (const auto& file : files) {
    auto found = validate_content_file(engine, file, content_dir);
    problems.insert(problems.end(), found.begin(), found.end());
  }
  return problems;
}

int validate_command(const std::filesystem::path& content_dir, std::ostream& out) {
  std::vector<LoadProblem> problems = validate_content(content_dir);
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
