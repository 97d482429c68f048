/*
 * Computes a swing from the clock alone and writes it to an object's rotation. on_start picks the
 * target; on_frame then passes the engine time through swing_at and swing_axis and keeps the
 * result in angles before applying it. Since no delta is summed, a long or skipped frame causes no
 * drift.
 */
#include "forge/obj_movement.h"

#include <cmath>
#include <string>
#include "platform/core/engine.h"
#include "platform/math/functions.h"

namespace game {
namespace {

float swing_axis(double now, float speed, float length, float begin) {
  // The product in double: the game clock grows without bound and single precision would
  // make long sessions swing in steps.
  if (!(length > 0)) return -begin;  // no wave (refused at load; kept sound for code-built items)
  const double v = now * static_cast<double>(speed);
  const double period = 2.0 * static_cast<double>(length);
  // floor brings r into one period even for a negative speed. With speed 30, length 90 and begin
  // 45, now = 5 gives v = 150, r = 150, a wave of 30 on its way down and a result of -15.
  const float r = static_cast<float>(v - period * std::floor(v / period));
  return ff::ping_pong(r, length) - begin;
}

}  // namespace

void ObjMovement::describe(ff::TypeBuilder<ObjMovement>& t) {
  t.field("objectToRotate", &ObjMovement::objectToRotate);
  t.field("rotateThisObject", &ObjMovement::rotateThisObject);
  t.field("rotatingSpeed", &ObjMovement::rotatingSpeed);
  t.field("beginAngles", &ObjMovement::beginAngles);
  t.field("endAngles", &ObjMovement::endAngles);
  t.state("angles", &ObjMovement::angles);
  t.field("PickedObj", &ObjMovement::PickedObj);
  t.validate([](const ObjMovement& m, ff::Validation& v) {
    if (!ff::is_finite(m.rotatingSpeed) || !ff::is_finite(m.beginAngles) || !ff::is_finite(m.endAngles))
      v.error("", "The swing settings must be finite numbers.");
    const float speed[3] = {m.rotatingSpeed.x, m.rotatingSpeed.y, m.rotatingSpeed.z};
    const float length[3] = {m.endAngles.x, m.endAngles.y, m.endAngles.z};
    const char* axis[3] = {"x", "y", "z"};
    // Axes are checked one by one so that each bad one gets its own error; at speed 0 any finite
    // length passes.
    for (int a = 0; a < 3; ++a)
      if (speed[a] != 0 && !(length[a] > 0))
        v.error(std::string("endAngles/") + axis[a],
                "An axis that swings (rotatingSpeed not 0) needs a positive swing length in endAngles.");
  });
}

void ObjMovement::on_create() { PickedObj = false; }

void ObjMovement::on_start() {
  // Not taken from the object's present rotation, so on_frame writes 0 to an axis with speed 0.
  angles = {0, 0, 0};
  if (rotateThisObject) objectToRotate = ff::ObjectRef(object());
}

ff::Vec3 ObjMovement::swing_at(double now, ff::Vec3 previous) const {
  ff::Vec3 out = previous;
  if (rotatingSpeed.x != 0) out.x = swing_axis(now, rotatingSpeed.x, endAngles.x, beginAngles.x);
  if (rotatingSpeed.y != 0) out.y = swing_axis(now, rotatingSpeed.y, endAngles.y, beginAngles.y);
  if (rotatingSpeed.z != 0) out.z = swing_axis(now, rotatingSpeed.z, endAngles.z, beginAngles.z);
  return out;
}

void ObjMovement::on_frame() {
  if (!rotateThisObject) return;
  angles = swing_at(engine().time(), angles);
  objectToRotate->transform().set_euler(angles);
}

}  // namespace game
