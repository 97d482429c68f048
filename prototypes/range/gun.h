// Gun: an instant-hit gun that fires while the pointer is held, at most fireRate shots per
// second. A shot plays the muzzle flash and casts a ray from fpsCam along its forward axis, at
// most `range` long; a hit logs the hit object's name, damages an arena enemy's EnemyHealth on
// that object by `damage`, and leaves a clone of impactEffect at the hit point, turned to look
// along the surface normal (the clone is never removed here).
//
// Firing state (HandleTouchActions, every frame) is m_bMouseTracking:
//  - every platform but phones: the primary mouse button, tracked. A press while not firing
//    starts firing, a release stops it; a press and a release in one frame count as the press
//    only, so the gun keeps firing until the next release.
//  - phones: touch 0 beginning starts firing, and touch 0 ending or being cancelled stops it,
//    as a release does on the mouse path. (The four handlers keep their roles: only the press
//    handler does anything; the routing ends the firing.)
// Then, while firing and once game time reaches nextTimeToFire: nextTimeToFire = now +
// 1 / fireRate, Shoot, and "Mouse0" on the log. The next time counts from the shot's frame, so
// frame timing can only lower the rate; at most one shot per frame. fireRate 0 fires once and
// never again (the next time becomes infinite).
// Pitfalls:
//  - damage is overwritten by a TestController in the same scene (by test level).
//  - m_enemyHealth is designer-visible and never read.
#pragma once
#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/fx/camera.h"
#include "platform/fx/particle_system.h"
#include "platform/input/pointer_dispatch.h"

namespace game {

class Gun final : public ff::Component {
 public:
  FF_COMPONENT(Gun)
  static void describe(ff::TypeBuilder<Gun>& t);

  // --- fields, in declared order ---
  float damage = 0.5f;
  float range = 100;      // world units
  float fireRate = 15;    // shots per second
  ff::Ref<ff::Camera> fpsCam;
  ff::Ref<ff::ParticleSystem> muzzleFlash;
  ff::ObjectRef impactEffect;  // template
  bool m_bMouseTracking = false;  // state: true while the gun fires
  ff::ObjectRef m_enemyHealth;    // never read

  void on_frame() override;

  float next_time_to_fire() const { return nextTimeToFire; }

  static constexpr ff::PointerRules kPointerRules{.mouse = ff::PointerRules::MouseRules::Tracked,
                                                  .same_frame = ff::PointerRules::SameFrame::PressOnly,
                                                  .mouse_button = 0};

 private:
  // The shared dispatcher calls this class's own four handlers, which stay private.
  friend ff::PointerHandlers ff::touch_handlers_of<Gun>(Gun&);

  void HandleTouchActions();
  void Shoot();
  void TouchDownAt(ff::Vec3 position);
  void TouchMovedAt(ff::Vec3 position);
  void TouchUpAt(ff::Vec3 position);
  void TouchCanceled(ff::Vec3 position);

  float nextTimeToFire = 0;  // game seconds
};

}  // namespace game
