// Writes what a window session fed the game as a `forgefire run` script (README, "Scripts and
// traces"), so anything seen in the window can be replayed headless, frame for frame.
//
// Every raw event becomes one record at the frame it was pushed before: mouse movement as a
// "pointer" move, mouse buttons as "mouse", touches, keys. The frame delta is written whenever
// it changes (wall-clock frames differ), so the replay's game time matches the session's. The
// opening comment holds the run command with the session's seed, platform, screen and the
// store's values as the session began (as --set options), so the replay starts from the same
// saved game on a store of its own.
//
// Pitfalls:
//  - A script cannot say "the window was resized" or "the menu switched scenes"; the
//    recorder writes a comment line at that frame instead, so the reader knows where a replay
//    may part from the session.
//  - Numbers are written with enough digits to read back as the same float.
#pragma once
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>
#include "platform/input/input.h"

namespace ff::desktop {

struct RecordingStart {
  uint64_t seed = 1;
  Platform platform = Platform::Desktop;
  int screen_width = 540, screen_height = 960;
  std::string scene;  // the --scene the session opened, empty for the boot scene
  float dt = 1.0f / 60.0f;  // the host's frame delta before the first frame
  // The store as the session found it: the replay starts from the same saved game.
  std::vector<std::pair<std::string, int32_t>> store_values;
};

class SessionRecorder {
 public:
  SessionRecorder(std::ostream& out, const RecordingStart& start);

  // Before frame `frame` runs with delta `dt`, after `events` were pushed for it.
  void frame(uint64_t frame, float dt, const std::vector<InputEvent>& events);
  // The closing comment: how many frames the session ran (the replay's --frames).
  void end(uint64_t frames);
  // A comment at `frame` for what the script cannot replay.
  void note(uint64_t frame, const std::string& text);

 private:
  void event(uint64_t frame, const InputEvent& e);
  std::ostream& out_;
  float dt_;
};

}  // namespace ff::desktop
