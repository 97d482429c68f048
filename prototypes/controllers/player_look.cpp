/*
 * Turns the object by the distance a finger has dragged from where it came down. on_frame records
 * the start point and angles when touch 0 begins, and later movements compute the angles afresh
 * from that record, so rounding does not build up within a drag.
 */
#include "prototypes/controllers/player_look.h"

#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/math/quat.h"

namespace game {

void PlayerLook::describe(ff::TypeBuilder<PlayerLook>& t) {
  t.field("FirstPoint", &PlayerLook::FirstPoint);
  t.field("SecondPoint", &PlayerLook::SecondPoint);
  t.field("xAngle", &PlayerLook::xAngle);
  t.field("yAngle", &PlayerLook::yAngle);
  t.field("xAngleTemp", &PlayerLook::xAngleTemp);
  t.field("yAngleTemp", &PlayerLook::yAngleTemp);
  t.field("m_bMouseTracking", &PlayerLook::m_bMouseTracking);
  t.field("m_bDragging", &PlayerLook::m_bDragging);
}

void PlayerLook::on_start() {
  // Both angles are designer fields, so values set there are discarded at the start.
  xAngle = 0;
  yAngle = 0;
  transform().set_rotation(ff::Quat::identity());
}

void PlayerLook::on_frame() {
  const ff::InputSnapshot& input = engine().service<ff::Input>().snapshot();
  if (input.touch_count() == 0) return;
  const ff::Touch& touch = input.touch(0);
  if (touch.phase == ff::TouchPhase::Began) {
    FirstPoint = {touch.position.x, touch.position.y, 0};
    // Starting from the current angles lets a new drag continue where the last one ended, without
    // a jump.
    xAngleTemp = xAngle;
    yAngleTemp = yAngle;
  }
  if (touch.phase == ff::TouchPhase::Moved) {
    // On a screen 1000 pixels wide, a drag 250 to the right from 10 degrees gives 10 + 45 = 55.
    SecondPoint = {touch.position.x, touch.position.y, 0};
    // Product before division, as the turn per screen is defined.
    xAngle = xAngleTemp + (SecondPoint.x - FirstPoint.x) * 180.0f / static_cast<float>(input.screen_width());
    yAngle = yAngleTemp + (SecondPoint.y - FirstPoint.y) * 90.0f / static_cast<float>(input.screen_height());
    transform().set_euler({-yAngle, xAngle, 0});
  }
}

}  // namespace game
