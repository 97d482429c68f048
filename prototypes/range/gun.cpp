/*
 * Updates the firing flag from the pointer each frame, then fires if the time lock has run out.
 * The pointer step has to come first, so that a press can fire in its own frame and a release
 * holds back that frame's shot. The pointer decides only when to fire: Shoot takes its aim from
 * the camera's transform and ignores the positions given to the handlers.
 */
#include "prototypes/range/gun.h"

#include <cmath>
#include "arena/enemy_health.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/math/quat.h"
#include "platform/physics/physics.h"
#include "platform/services/log.h"

namespace game {

void Gun::describe(ff::TypeBuilder<Gun>& t) {
  t.field("damage", &Gun::damage);
  t.field("range", &Gun::range);
  t.field("fireRate", &Gun::fireRate);
  t.field("fpsCam", &Gun::fpsCam);
  t.field("muzzleFlash", &Gun::muzzleFlash);
  t.field("impactEffect", &Gun::impactEffect);
  t.state("nextTimeToFire", &Gun::nextTimeToFire);
  t.state("m_bMouseTracking", &Gun::m_bMouseTracking);
  t.field("m_enemyHealth", &Gun::m_enemyHealth);
  t.validate([](const Gun& g, ff::Validation& v) {
    if (!std::isfinite(g.damage)) v.error("damage", "The gun's damage must be a finite number.");
    if (!(std::isfinite(g.range) && g.range >= 0)) v.error("range", "The gun's range must be a number of at least 0.");
    // A negative rate is an error because 1 / fireRate would put nextTimeToFire in the past, and
    // the gun would fire on every frame.
    if (!(std::isfinite(g.fireRate) && g.fireRate >= 0))
      v.error("fireRate", "The gun's fire rate must be a number of shots per second of at least 0 (0 fires once).");
    if (!g.fpsCam.is_set()) v.error("fpsCam", "The gun needs the camera its shots start from.");
    if (!g.muzzleFlash.is_set()) v.error("muzzleFlash", "The gun needs the muzzle flash it plays at every shot.");
    if (!g.impactEffect.is_set()) v.error("impactEffect", "The gun needs the impact effect it leaves at every hit.");
  });
}

void Gun::on_frame() {
  HandleTouchActions();
  const float now = static_cast<float>(engine().time());
  if (m_bMouseTracking && now >= nextTimeToFire) {
    // Example: with fireRate 15 at 50 frames per second, a shot at 1.00 s sets about 1.067; the
    // frame at 1.06 is too early, so the next shot comes at 1.08, a real rate of 12.5 per second.
    nextTimeToFire = now + 1.0f / fireRate;  // fireRate 0: infinity, no second shot
    Shoot();
    ff::log().info("range", "Mouse0");
  }
}

void Gun::HandleTouchActions() {
  const ff::InputSnapshot& input = engine().service<ff::Input>().snapshot();
  const ff::PointerRoute route =
      ff::PointerDispatch(kPointerRules).dispatch(input, ff::touch_handlers_of(*this), &m_bMouseTracking);
  // On phones the lifted or cancelled finger stops the firing, as the release does on the mouse
  // path; otherwise one touch would keep the gun firing for good. The handlers keep their
  // roles (only the press does anything): the routing ends the firing on both paths.
  if (input.is_phone() && (route.first == ff::PointerCall::Up || route.first == ff::PointerCall::Canceled))
    m_bMouseTracking = false;
}

void Gun::TouchDownAt(ff::Vec3) { m_bMouseTracking = true; }
void Gun::TouchMovedAt(ff::Vec3) {}
void Gun::TouchUpAt(ff::Vec3) {}
void Gun::TouchCanceled(ff::Vec3) {}

void Gun::Shoot() {
  // Played before the ray is cast, so a miss shows the flash too.
  muzzleFlash->play();
  const ff::Transform& cam = fpsCam->transform();
  const auto hit = engine().service<ff::Physics>().raycast(cam.position(), cam.forward(), range);
  if (!hit || !hit->object) return;
  ff::SceneObject& struck = *hit->object;
  ff::log().info("range", struck.name());
  // An object without an EnemyHealth takes no damage but still gets the impact clone below.
  if (EnemyHealth* enemy = struck.get_component<EnemyHealth>()) enemy->TakeDamage(damage);
  engine().clone(*impactEffect, hit->point, ff::Quat::look_rotation(hit->normal));
}

}  // namespace game
