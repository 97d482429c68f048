// content/scenes.json: which file each scene is, its build index and its names.
//   {"scenes": [{"build_index": 0, "names": ["boot"], "file": "scenes/boot.json"}, ...]}
// A scene without a build index (-1, or the key left out) is opened by name only.
#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <nlohmann/json.hpp>
#include "platform/core/engine.h"
#include "platform/core/scene_loader.h"

namespace ff {

// Faults in single entries are gathered and thrown together at the end, so one run reports them
// all. An unreadable file, bad JSON or a missing list throws at once, because there are no entries
// to walk.
std::vector<SceneEntry> load_scene_catalog(const std::filesystem::path& content_dir) {
  const std::string rel = "scenes.json";
  std::vector<LoadProblem> problems;
  auto problem = [&](const std::string& place, const std::string& message) { problems.push_back({rel, place, message}); };

  std::ifstream in(content_dir / rel);
  if (!in) throw LoadError({{rel, "/", "cannot read " + (content_dir / rel).string()}});
  std::stringstream text;
  text << in.rdbuf();
  // The last argument turns parser exceptions off; a syntax error comes back as a discarded value
  // instead.
  nlohmann::json doc = nlohmann::json::parse(text.str(), nullptr, false);
  if (doc.is_discarded()) throw LoadError({{rel, "/", "not valid JSON"}});
  if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array())
    throw LoadError({{rel, "/", "expected {\"scenes\": [...]}"}});

  std::vector<SceneEntry> out;
  // Both sets span the whole catalog, since an index or a name must be unique across scenes.
  std::set<int> indices;
  std::set<std::string> names;
  const auto& scenes = doc["scenes"];
  for (size_t i = 0; i < scenes.size(); ++i) {
    const std::string place = "/scenes/" + std::to_string(i);
    const auto& s = scenes[i];
    if (!s.is_object()) {
      problem(place, "expected {\"build_index\": ..., \"names\": [...], \"file\": ...}");
      continue;
    }
    SceneEntry e;
    for (const auto& [key, value] : s.items()) {
      if (key == "build_index") {
        // The range is tested on the 64-bit value, so 4294967296 is refused here instead of being
        // narrowed to 0 by get<int>.
        if (!value.is_number_integer() || value.get<int64_t>() < -1 || value.get<int64_t>() > 1000)
          problem(place + "/build_index", "expected a whole number from -1 (opened by name only) to 1000");
        else
          e.build_index = value.get<int>();
      } else if (key == "names" || key == "name") {
        // Both spellings append to one list: "name": "a" beside "names": ["b", "c"] gives the
        // scene three names.
        if (value.is_string()) {
          e.names.push_back(value.get<std::string>());
        } else if (value.is_array() && !value.empty() && std::all_of(value.begin(), value.end(), [](auto& n) { return n.is_string(); })) {
          for (const auto& n : value) e.names.push_back(n.get<std::string>());
        } else {
          problem(place + "/" + key, "expected a name or a non-empty list of names");
        }
      } else if (key == "file") {
        if (!value.is_string())
          problem(place + "/file", "expected a path relative to content/");
        else
          e.file = content_dir / value.get<std::string>();
      } else {
        problem(place + "/" + key, "unknown key '" + key + "' (build_index, names, file)");
      }
    }
    if (e.names.empty()) problem(place, "a scene needs at least one name");
    if (e.file.empty()) problem(place, "a scene needs a file");
    else if (!std::filesystem::exists(e.file)) problem(place + "/file", "no such file: " + e.file.string());
    // Only real indices must be unique; any number of scenes may have -1. A repeated entry is
    // still added to the result, but the recorded problem makes the function throw before
    // returning it.
    if (e.build_index >= 0 && !indices.insert(e.build_index).second)
      problem(place + "/build_index", "build index " + std::to_string(e.build_index) + " is used twice");
    // This also catches a name repeated within one entry, because its names go into the set one by
    // one.
    for (const auto& n : e.names)
      if (!names.insert(n).second) problem(place + "/names", "scene name '" + n + "' is used twice");
    out.push_back(std::move(e));
  }
  if (!problems.empty()) throw LoadError(std::move(problems));
  return out;
}

}  // namespace ff
