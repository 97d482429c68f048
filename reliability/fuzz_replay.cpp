// fuzz_replay: runs files through a fuzz target's check (fuzz/fuzz_checks.h) in the normal build,
// so every input that once broke a parser (fuzz/regressions/TARGET) and every seed stays a test.
//
//   fuzz_replay TARGET FILE_OR_FOLDER...     (TARGET: fuzz_scene_loader, fuzz_script, fuzz_settings)
//
// A check that fails aborts, naming the file it was given; a missing folder is skipped.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>
#include "fuzz/fuzz_checks.h"
#include "platform/services/log.h"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  const std::map<std::string, void (*)(std::string_view)> checks{
      {"fuzz_scene_loader", ff::fuzz::check_scene},
      {"fuzz_script", ff::fuzz::check_script},
      {"fuzz_settings", ff::fuzz::check_settings},
  };
  auto check = argc >= 2 ? checks.find(argv[1]) : checks.end();
  if (check == checks.end()) {
    std::fprintf(stderr, "usage: fuzz_replay fuzz_scene_loader|fuzz_script|fuzz_settings FILE_OR_FOLDER...\n");
    return 2;
  }
  std::vector<fs::path> files;
  for (int i = 2; i < argc; ++i) {
    std::error_code ec;
    if (fs::is_directory(argv[i], ec)) {
      for (const auto& e : fs::directory_iterator(argv[i]))
        if (e.is_regular_file()) files.push_back(e.path());
    } else if (fs::exists(argv[i], ec)) {
      files.emplace_back(argv[i]);
    }
  }
  std::sort(files.begin(), files.end());
  ff::log().set_stderr_enabled(false);
  for (const fs::path& f : files) {
    std::fprintf(stderr, "fuzz_replay: %s %s\n", argv[1], f.c_str());  // the last line names a failing file
    std::ifstream in(f, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    check->second(bytes);
  }
  std::printf("fuzz_replay: %s: %zu files, all sound\n", argv[1], files.size());
  return 0;
}
