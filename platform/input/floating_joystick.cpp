/*
 * Turns one pointer's offset from where it went down into a direction. Each update either follows
 * the pointer that holds the stick or, while the stick is free, looks for a new press inside the
 * area, touches before the mouse. Grabbing fixes the base and remembers which pointer it was;
 * later updates steer by that pointer until it lifts, which zeroes the direction.
 */
#include "platform/input/floating_joystick.h"
#include <cmath>
#include "platform/core/engine.h"
#include "platform/input/input_module.h"
#include "platform/input/input_snapshot.h"

namespace ff {

void FloatingJoystick::describe(TypeBuilder<FloatingJoystick>& t) {
  t.field("area_anchor_min", &FloatingJoystick::area_anchor_min);
  t.field("area_anchor_max", &FloatingJoystick::area_anchor_max);
  t.field("area_offset_min", &FloatingJoystick::area_offset_min);
  t.field("area_offset_max", &FloatingJoystick::area_offset_max);
  t.field("radius", &FloatingJoystick::radius);
  t.field("dead_zone", &FloatingJoystick::dead_zone);
  t.state("held", &FloatingJoystick::held_);
  t.state("direction", &FloatingJoystick::direction_);
  t.validate([](const FloatingJoystick& j, Validation& v) {
    if (!(j.radius > 0) || !std::isfinite(j.radius)) v.error("radius", "The joystick radius must be a positive number of pixels.");
    if (!(j.dead_zone >= 0 && j.dead_zone < 1)) v.error("dead_zone", "The dead zone is a fraction of the radius and must lie in 0..1 (1 excluded).");
  });
}

ScreenRect FloatingJoystick::area(Vec2 screen_size) const {
  return AnchoredRect{area_anchor_min, area_anchor_max, area_offset_min, area_offset_max}.resolve(full_screen(screen_size));
}

Vec2 FloatingJoystick::knob_position() const { return held_ ? base_ + direction_ * radius : base_; }

void FloatingJoystick::grab(Vec2 at, bool by_mouse, int32_t touch_id) {
  held_ = true;
  by_mouse_ = by_mouse;
  touch_id_ = touch_id;
  base_ = at;
  follow(at);
}

void FloatingJoystick::release() {
  held_ = false;
  direction_ = {};
}

void FloatingJoystick::follow(Vec2 pointer) {
  pointer_ = pointer;
  // A radius set to nonsense by code reads as a released stick rather than dividing by zero.
  if (!(radius > 0) || !std::isfinite(radius)) {
    direction_ = {};
    return;
  }
  // With a radius of 100, an offset of (50, 0) gives (0.5, 0), and (300, 0) gives d = (3, 0), cut
  // to (1, 0). The dead zone is not subtracted, so the direction jumps from zero to about
  // dead_zone as the pointer leaves it.
  Vec2 d = (pointer - base_) / radius;
  float len = d.length();
  if (len <= dead_zone)
    direction_ = {};
  else if (len > 1)
    direction_ = d / len;
  else
    direction_ = d;
}

void FloatingJoystick::update(const InputSnapshot& input) {
  if (held_) {
    if (by_mouse_) {
      // Both tests are needed: a button released and pressed again within the frame reads as held,
      // and only its up edge shows that this grab ended.
      if (input.mouse_up(0) || !input.mouse_held(0))
        release();
      else
        follow(input.mouse_position());
    } else {
      const Touch* mine = nullptr;
      for (const Touch& t : input.touches())
        if (t.id == touch_id_) mine = &t;
      if (!mine || mine->phase == TouchPhase::Ended || mine->phase == TouchPhase::Canceled)
        release();
      else
        follow(mine->position);
    }
    return;
  }
  ScreenRect a = area(input.screen_size());
  for (const Touch& t : input.touches())
    if (t.phase == TouchPhase::Began && a.contains(t.position)) {
      grab(t.position, false, t.id);
      return;
    }
  if (input.mouse_down(0) && a.contains(input.mouse_position())) {
    grab(input.mouse_position(), true, 0);
    if (!input.mouse_held(0)) release();  // pressed and released within the frame
  }
}

void FloatingJoystick::on_enable() { engine().service<InputModule>().joysticks().add(*this); }

// Without this a disabled stick would keep its last direction, since the walk no longer updates
// it.
void FloatingJoystick::on_disable() { release(); }

}  // namespace ff
