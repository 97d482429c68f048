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
#include "app/headless/run_command.h"

namespace ff::app {

// A window for `forgefire play` where the desktop client is built in: returns the exit status,
// or nullopt when there is no display (play then runs headless and says so).
using WindowPlay = std::function<std::optional<int>(const RunOptions& options)>;

int forgefire_main(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                   const WindowPlay& window_play = nullptr);

}  // namespace ff::app
