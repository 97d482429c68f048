// The `forgefire` command line: sub-commands run, play, store and validate, parsed with CLI11.
// main.cpp only forwards to forgefire_main, so the tests drive the same code with their own
// streams and read the exit status.
//
// Exit status: 0 done; 1 the command failed (content, store, script, a broken game contract);
// 2 the command line is wrong (unknown option, bad value), with a message naming the option.
#pragma once
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include "app/headless/run_command.h"

namespace ff::app {

// What `forgefire play` asks of a window beyond a run's options. Without a window (no display,
// --headless, or a build without the desktop client) asking for any of these is an error.
struct WindowOptions {
  std::string screenshot;             // write a PNG of the window here, then quit
  double screenshot_after = 0;        // game seconds from the start, or from after_scene opening
  std::string after_scene;            // empty: count from the start
  std::string record;                 // write the session's input here as a `run` script
  bool inspector = false;             // open with the debug inspector shown
  bool fixed_dt = false;              // --dt was given: frames last exactly that, not wall time
  bool wanted() const { return !screenshot.empty() || !record.empty() || inspector; }
};

// A window for `forgefire play` where the desktop client is built in: returns the exit status,
// or nullopt when there is no display (it has then said why on `out`, and play runs headless).
using WindowPlay = std::function<std::optional<int>(const RunOptions& options, const WindowOptions& window,
                                                    std::ostream& out, std::ostream& err)>;

int forgefire_main(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                   const WindowPlay& window_play = nullptr);

}  // namespace ff::app
