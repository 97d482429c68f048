// The on-screen floating joystick: it appears where a pointer goes down inside its area and
// reads the pointer's offset from that point as a direction.
//
// direction() = offset / radius, clamped to length 1, and exactly (0, 0) while released or while
// the offset is no longer than dead_zone * radius. Any pointer can grab it (a touch that begins
// inside the area, or the primary mouse button pressed inside it); it then follows that pointer
// only, wherever it goes, until that pointer lifts (touch ended or cancelled, button released).
//
// The input module updates every live joystick right after the frame's snapshot is built
// (step 1 of the frame), so fixed steps and frame callbacks of the same frame all read the
// same, current direction.
// Pitfalls:
//  - The area is a screen rectangle (anchors are fractions of the screen, offsets in pixels); a
//    pointer that goes down outside it is ignored, also when it later moves inside.
//  - A press and release of the mouse in one frame grabs and releases at once: the direction
//    stays zero.
#pragma once
#include <cstdint>
#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/input/screen_rect.h"

namespace ff {

class InputSnapshot;

class FloatingJoystick final : public Component {
 public:
  FF_COMPONENT(FloatingJoystick)
  static void describe(TypeBuilder<FloatingJoystick>& t);

  // --- designer fields ---
  Vec2 area_anchor_min{0, 0};  // where a press grabs the stick; default the whole screen
  Vec2 area_anchor_max{1, 1};
  Vec2 area_offset_min{0, 0};
  Vec2 area_offset_max{0, 0};
  float radius = 100;    // pixels of offset for full deflection; > 0
  float dead_zone = 0.1f;  // fraction of radius, 0..1 (exclusive); no further than this reads as zero

  // --- reading ---
  Vec2 direction() const { return direction_; }  // components in -1..1, length <= 1
  bool held() const { return held_; }
  Vec2 base_position() const { return base_; }  // where it was grabbed (screen pixels); valid while held
  Vec2 knob_position() const;  // base + direction * radius: where to draw the knob
  ScreenRect area(Vec2 screen_size) const;

  // Called by the input module once per frame; exposed for tools that drive a joystick by hand.
  void update(const InputSnapshot& input);

  void on_enable() override;   // joins the input module's walk (ContractError if it is not installed)
  void on_disable() override;  // lets go; the walk skips disabled joysticks

 private:
  void grab(Vec2 at, bool by_mouse, int32_t touch_id);
  void release();
  void follow(Vec2 pointer);

  bool held_ = false;
  bool by_mouse_ = false;
  int32_t touch_id_ = 0;
  Vec2 base_, pointer_, direction_;
};

}  // namespace ff
