/*
 * Creates a uniquely named folder through mkdtemp, which fills in the pattern's X's in place, and
 * deletes the whole tree on destruction, where a failed removal is ignored.
 */
#include "app/headless/temp_folder.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace ff::app {

TempFolder::TempFolder(std::string_view prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("Cannot create a temporary folder like " + pattern + ".");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace ff::app
