// `forgefire validate`: checks all content without running anything. Every scene in
// content/scenes.json and every other JSON file under content/ (the template files) goes through
// the scene loader's checks with every component type installed; each problem is printed as
// file:place: message on `out`. Exit status 0 only when there is none.
#pragma once
#include <filesystem>
#include <ostream>
#include <vector>
#include "platform/core/errors.h"

namespace ff::app {

// Every problem in the content folder; empty when the content is sound.
std::vector<LoadProblem> validate_content(const std::filesystem::path& content_dir);

int validate_command(const std::filesystem::path& content_dir, std::ostream& out);

}  // namespace ff::app
