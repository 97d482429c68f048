// A fresh folder among the system's temporary files, removed with everything in it when this
// goes: for files a command needs only while it runs.
#pragma once
#include <filesystem>
#include <string_view>

namespace ff::app {

class TempFolder {
 public:
  // The folder's name is `prefix` and a few random characters. Throws std::runtime_error when
  // no folder can be made.
  explicit TempFolder(std::string_view prefix);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace ff::app
