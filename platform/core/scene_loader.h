// Scene data: JSON files in content/ that the engine loads. See content/README.md for the
// format. Loading checks everything it can (unknown component or field, wrong value type,
// dangling reference, minimum list lengths, each type's own validate rule) and collects every
// problem, each naming the file and the place in it.
#pragma once
#include <filesystem>
#include <vector>
#include "platform/core/errors.h"

namespace ff {

class Engine;
struct SceneEntry;

// Reads content/scenes.json (build index, names and file of each scene).
std::vector<SceneEntry> load_scene_catalog(const std::filesystem::path& content_dir);

// Loads the objects of a scene file (and the template files it names) into the engine as the
// current scene. Throws LoadError with every problem found; nothing is left half-loaded.
void load_scene_file(Engine& engine, const std::filesystem::path& file, const std::filesystem::path& content_dir);

// Checks a scene or template file without keeping anything. Empty result: no problem.
std::vector<LoadProblem> validate_content_file(Engine& engine, const std::filesystem::path& file,
                                               const std::filesystem::path& content_dir);

}  // namespace ff
