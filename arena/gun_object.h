// GunObject: one gun of the weapon rack, of one of two firing kinds.
//
//   Spawn  a timed sequence: play Muzzle, clone the Bullet template at BulletSpawnPoint's world
//          position and rotation (no parent), wait ShotDelay seconds, and again, until stopped.
//          Starting fires the first shot at once, inside the call; starting while firing
//          replaces the running sequence (one sequence runs afterwards).
//   Loop   the Loop particle system is the stream: start plays it unless it is playing, stop
//          stops its emission if it is playing; particles in flight live out their lifetimes.
// A Spawn gun never touches Loop; a Loop gun never touches Muzzle, Bullet or BulletSpawnPoint.
// Nothing here moves a bullet: the template carries its own motion and its Bullet component,
// and a Loop gun's particle system carries TDBullet.
//
// The firing kind is the data field "fireType" ("type" already names the component in scene
// data, and every component answers type() with its description).
//
// Pitfalls:
//  - ShotDelay is read after each shot, so a change takes effect from the next wait. A delay
//    of 0 or less would fire every frame; it is refused at load.
//  - Stopping keeps the handle of the last sequence; stopping it again does nothing.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/core/sequence.h"

namespace ff {
class ParticleSystem;
}

namespace game {

class GunObject final : public ff::Component {
 public:
  FF_COMPONENT(GunObject)
  static void describe(ff::TypeBuilder<GunObject>& t);

  enum class Type : int32_t { Spawn = 0, Loop = 1 };

  // --- fields, in declared order ---
  Type fireType = Type::Spawn;             // the firing kind
  float ShotDelay = 0.5f;                  // seconds between two shots of a Spawn gun
  ff::ObjectRef BulletSpawnPoint;          // Spawn: where each clone appears
  ff::Ref<ff::ParticleSystem> Muzzle;      // Spawn: played at each shot
  ff::Ref<ff::ParticleSystem> Loop;        // Loop: the stream
  ff::ObjectRef Bullet;                    // Spawn: the bullet template

  void StartShooting();
  void StopShooting();

  // --- reading ---
  bool firing() const { return shootingRun.running(); }  // a Spawn sequence is running
  uint32_t shots_fired() const { return shots_; }         // Spawn shots since creation

 private:
  ff::Sequence Shooting();  // a new, not yet started sequence bound to this gun
  void shoot_once();

  ff::SequenceHandle shootingRun;
  uint32_t shots_ = 0;
};

std::vector<std::string> ff_enum_names(GunObject::Type);

}  // namespace game
