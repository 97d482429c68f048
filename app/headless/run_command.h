// `forgefire run`: a run of the game from the command line, with its options gathered in
// RunOptions so the tests can run it without a process. The headless `forgefire play`
// (play_command.h) and the window client take the same options.
//
// Exit status: 0 the run finished; 1 it could not start or failed on the way (content, store,
// script, a broken contract in game code), with each problem on its own line of `err`;
// 2 the options themselves are wrong.
#pragma once
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>
#include "app/headless/host.h"

namespace ff::app {

struct RunOptions {
  std::string scene;                // empty: the boot scene (build index 0)
  std::string store = kUserStore;   // a file, kInMemoryStore or kUserStore
  std::optional<uint64_t> frames;   // stop after this many frames...
  std::optional<double> seconds;    // ...or once game time reaches this; neither: kDefaultFrames
  float dt = 1.0f / 60.0f;
  uint64_t seed = 1;
  std::string script;               // input script file; empty: none
  std::string trace;                // trace file, "-" for `out`; empty: none
  bool trace_all_writes = false;
  std::vector<std::string> watches; // OBJECT_PATH:Component.field
  Platform platform = Platform::Desktop;
  int screen_width = 540, screen_height = 960;
  std::string content_dir = FF_CONTENT_DIR;
  std::vector<std::string> store_values;  // KEY=VALUE
  bool user_settings = true;
};

inline constexpr uint64_t kDefaultFrames = 600;

// The host configuration a run's options describe (the window client builds its host the same
// way). Throws std::invalid_argument for a bad --set value.
HostConfig host_config(const RunOptions& options);

// "540x960" into width and height; false when it is not two whole numbers from 1 to 16384.
bool parse_screen_size(const std::string& text, int& width, int& height);

int run_command(const RunOptions& options, std::ostream& out, std::ostream& err);

}  // namespace ff::app
