// Plays an input script into a host's Input service, frame by frame (script.h has the format).
//
// A record applies before the frame it names: "frame": N before frame N is stepped (frames
// count from 1), "t": T before the first frame whose game time, as the trace shows it, is at
// or after T. Records due at the same frame apply in file order; a "dt" holds from its frame on.
//
// Pitfalls:
//  - Names only a running game can answer are checked as the record applies: a press_object
//    whose object is missing or inactive, or a virtual button nobody defined, is a ScriptError
//    naming the script line (a script that silently does nothing hides the bug it reports).
//  - press_object presses on the record's frame and releases on the next, at the same point.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>
#include "app/headless/host.h"
#include "app/headless/script.h"

namespace ff::app {

class ScriptPlayer final : public FrameDriver {
 public:
  explicit ScriptPlayer(Script script);
  void before_frame(Host& host) override;
  // Every record has applied.
  bool done() const { return next_by_frame_ == by_frame_.size() && next_by_time_ == by_time_.size(); }

 private:
  void apply(Host& host, const ScriptRecord& record);
  void apply_event(Host& host, const ScriptRecord& record, const ScriptEvent& event);

  Script script_;
  // Record indices in the order they fall due, so a frame costs only its own records.
  std::vector<size_t> by_frame_, by_time_;
  size_t next_by_frame_ = 0, next_by_time_ = 0;
};

}  // namespace ff::app
