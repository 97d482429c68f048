// `forgefire play` without a window: the autoplay player (autoplay.h) plays the game from the
// boot scene for a number of levels, and the command prints what happens as it goes: every
// progression event, a line per level outcome, a progress line every few minutes of game time
// in a long run, and a summary at the end (levels won and lost, cash, game and wall time).
//
// A level counts when it ends, won or lost; a lost level is retried, and the retry is the next
// level played. The run stops on the frame of the last outcome (the next level's Start event,
// sent in the same frame after a win, is still printed), or earlier at --frames or --seconds.
//
// Without --store the run plays on a store that ends with it: a robot playing must not move a
// person's saved game on. Give --store PATH to play on (and keep) a store file.
//
// Exit status: 0 the levels were played (or a --frames/--seconds limit came first); 1 the run
// could not start or the game could not be played on (content, store, a broken contract, an
// AutoplayError), each problem on its own line of `err`; 2 the options are wrong.
#pragma once
#include <cstdint>
#include <ostream>
#include "app/headless/run_command.h"

namespace ff::app {

inline constexpr uint64_t kDefaultAutoplayLevels = 3;
inline constexpr double kProgressEvery = 300;  // game seconds between progress lines

struct AutoplaySummary {
  uint64_t won = 0, lost = 0;
  int32_t cash = 0, loop = 0;  // as stored at the end
  uint64_t frames = 0;
  double game_seconds = 0, wall_seconds = 0;
};

// The autoplay run itself; `summary` (when given) receives the figures the last line prints.
int autoplay_command(RunOptions options, uint64_t levels, std::ostream& out, std::ostream& err,
                     AutoplaySummary* summary = nullptr);

}  // namespace ff::app
