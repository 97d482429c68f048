// Debug lines: development aids (an aiming ray, a path) recorded for the client to draw. They
// are not scene objects and never affect the game.
//
// line(from, to, colour, duration): shown for `duration` game seconds, and always for at least
// the frame it was added in (duration 0 = this frame only). The effects module drops expired
// lines at the start of each frame, before new ones are added.
// Pitfalls: lines with non-finite points are dropped; beyond kMaxDebugLines live lines the
// newest are dropped with a warning (tag "fx"), so a line added every frame with a long
// duration cannot grow without bound.
#pragma once
#include <cstdint>
#include <span>
#include <vector>
#include "platform/math/vec.h"

namespace ff {

struct DebugLine {
  Vec3 from, to;
  Color color;
  double expires_at = 0;  // game time
  uint64_t frame = 0;     // frame it was added in
};

inline constexpr size_t kMaxDebugLines = 20000;

class DebugDraw {
 public:
  void line(Vec3 from, Vec3 to, Color color = {1, 1, 1, 1}, float duration = 0);
  std::span<const DebugLine> lines() const { return lines_; }
  void clear() { lines_.clear(); }

  // Called by the effects module at the start of frame `frame` at game time `now`.
  void begin_frame(uint64_t frame, double now);

 private:
  std::vector<DebugLine> lines_;
  uint64_t frame_ = 0;
  double now_ = 0;
  bool warned_full_ = false;
};

}  // namespace ff
