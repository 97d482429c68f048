// RaycastShootComplete: a laser gun that fires once per press of the virtual button "Fire1".
//
// A press counts when game time is past nextFire (strictly); the shot sets nextFire = now +
// fireRate (seconds between shots, unlike Gun's shots per second), shows laserLine for 0.07 s
// (ShotEffect), starts the line at gunEnd and casts a ray from fpsCam's viewport centre along
// its forward axis, at most weaponRange long. A hit ends the line at the hit point, damages a
// ShootableBox on the hit collider's object by gunDamage, and pushes a physics body there with
// the force -normal * hitForce; a miss ends the line weaponRange along the forward axis.
// Looked up at the start: laserLine on this object, fpsCam on this object or its nearest
// ancestor (both checked when the scene loads).
// Pitfalls:
//  - Holding "Fire1" fires once; the next shot needs a new press after the lockout.
//  - A new shot while the last line still shows (fireRate below 0.07 s) restarts the show, so
//    the earlier shot's end cannot hide the new line early.
//  - The laser line should start hidden in scene data; only shots show it.
#pragma once
#include <cstdint>
#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/core/sequence.h"
#include "platform/fx/camera.h"
#include "platform/fx/scene_line.h"

namespace game {

class RaycastShootComplete final : public ff::Component {
 public:
  FF_COMPONENT(RaycastShootComplete)
  static void describe(ff::TypeBuilder<RaycastShootComplete>& t);

  static constexpr float kShotDuration = 0.07f;  // seconds the laser line shows

  // --- designer fields ---
  int32_t gunDamage = 1;
  float fireRate = 0.25f;   // seconds between shots
  float weaponRange = 50;   // world units
  float hitForce = 100;
  ff::ObjectRef gunEnd;     // where the laser line starts

  void on_start() override;  // looks up fpsCam and laserLine
  void on_frame() override;

  float next_fire() const { return nextFire; }

 private:
  ff::Sequence ShotEffect();

  ff::Ref<ff::Camera> fpsCam;
  float shotDuration = kShotDuration;
  ff::Ref<ff::SceneLine> laserLine;
  float nextFire = 0;  // game seconds
  ff::SequenceHandle shot_;
};

}  // namespace game
