/*
 * Keeps a capped list of timed lines, stamping each with the frame and clock last given to
 * begin_frame(), which also prunes the list.
 */
#include "platform/fx/debug_draw.h"
#include <algorithm>
#include <cmath>
#include <string>
#include "platform/services/log.h"

namespace ff {

void DebugDraw::line(Vec3 from, Vec3 to, Color color, float duration) {
  if (!is_finite(from) || !is_finite(to)) return;
  if (lines_.size() >= kMaxDebugLines) {
    if (!warned_full_) log().warn("fx", "More than " + std::to_string(kMaxDebugLines) + " debug lines at once; new ones are dropped.");
    warned_full_ = true;
    return;
  }
  float d = std::isfinite(duration) && duration > 0 ? duration : 0.0f;
  lines_.push_back({from, to, color, now_ + d, frame_});
}

void DebugDraw::begin_frame(uint64_t frame, double now) {
  frame_ = frame;
  now_ = now;
  // Both tests must hold: a line of duration 0 has expired the moment it is added, yet stays until
  // the frame number moves on.
  std::erase_if(lines_, [&](const DebugLine& l) { return l.frame < frame && l.expires_at <= now; });
  if (lines_.size() < kMaxDebugLines) warned_full_ = false;
}

}  // namespace ff
