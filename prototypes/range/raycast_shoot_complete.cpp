/*
 * Fires a laser whose visible line and hit test start at different points: the line at gunEnd, the
 * ray at the centre of the camera's view. on_frame checks the button and the lockout, then places
 * both ends of the line, while the ShotEffect sequence only shows and hides it. The shot_ handle
 * links one shot to the next, so that a running effect can be stopped.
 */
#include "prototypes/range/raycast_shoot_complete.h"

#include <cmath>
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body.h"
#include "prototypes/range/shootable_box.h"

namespace game {
namespace {

constexpr const char* kFireButton = "Fire1";

}  // namespace

void RaycastShootComplete::describe(ff::TypeBuilder<RaycastShootComplete>& t) {
  t.field("gunDamage", &RaycastShootComplete::gunDamage);
  t.field("fireRate", &RaycastShootComplete::fireRate);
  t.field("weaponRange", &RaycastShootComplete::weaponRange);
  t.field("hitForce", &RaycastShootComplete::hitForce);
  t.field("gunEnd", &RaycastShootComplete::gunEnd);
  t.state("fpsCam", &RaycastShootComplete::fpsCam);
  t.state("shotDuration", &RaycastShootComplete::shotDuration);
  t.state("laserLine", &RaycastShootComplete::laserLine);
  t.state("nextFire", &RaycastShootComplete::nextFire);
  t.validate([](const RaycastShootComplete& r, ff::Validation& v) {
    if (!(std::isfinite(r.fireRate) && r.fireRate >= 0))
      v.error("fireRate", "The seconds between laser shots must be a number of at least 0.");
    if (!(std::isfinite(r.weaponRange) && r.weaponRange >= 0))
      v.error("weaponRange", "The laser's range must be a number of at least 0.");
    if (!std::isfinite(r.hitForce)) v.error("hitForce", "The laser's push must be a finite number.");
    if (!r.gunEnd.is_set()) v.error("gunEnd", "The laser needs the muzzle point its line starts from.");
    if (!r.object().get_component_in_parent<ff::Camera>())
      v.error("", "The laser gun needs a Camera on its own object or an ancestor to aim with.");
    if (!r.object().get_component<ff::SceneLine>())
      v.error("", "The laser gun needs a SceneLine on its own object to show its shots.");
  });
}

void RaycastShootComplete::on_start() {
  laserLine = object().get_component<ff::SceneLine>();
  fpsCam = object().get_component_in_parent<ff::Camera>();
}

void RaycastShootComplete::on_frame() {
  const ff::InputSnapshot& input = engine().service<ff::Input>().snapshot();
  const float now = static_cast<float>(engine().time());
  // An early press is dropped, not queued. Example: with fireRate 0.25, a shot at 2.00 s sets
  // nextFire to 2.25, and a press at exactly 2.25 still does nothing.
  if (!(input.button_down(kFireButton) && now > nextFire)) return;
  nextFire = now + fireRate;

  // The old sequence must stop before its handle is replaced. Otherwise, with shots at 1.00 s and
  // 1.05 s, the first would hide the line at 1.07 instead of 1.12.
  shot_.stop();
  shot_ = start_sequence(ShotEffect());

  const ff::Vec3 origin = fpsCam->viewport_to_world({0.5f, 0.5f, 0});
  const ff::Vec3 forward = fpsCam->transform().forward();
  laserLine->set_point(0, gunEnd->transform().position());
  const auto hit = engine().service<ff::Physics>().raycast(origin, forward, weaponRange);
  if (!hit) {
    laserLine->set_point(1, origin + forward * weaponRange);
    return;
  }
  laserLine->set_point(1, hit->point);
  // Object and body are tested separately: a box needs no body to take damage, and a body without
  // a ShootableBox is still pushed.
  if (hit->object)
    if (ShootableBox* box = hit->object->get_component<ShootableBox>()) box->Damage(gunDamage);
  // The negated normal points into the surface: normal (0, 0, -1) with hitForce 100 gives a force
  // of (0, 0, 100).
  if (hit->body) hit->body->add_force(-hit->normal * hitForce);
}

ff::Sequence RaycastShootComplete::ShotEffect() {
  laserLine->show();
  co_await ff::wait_seconds(shotDuration);
  // Reached only if no later shot stops the sequence during the wait.
  laserLine->hide();
}

}  // namespace game
