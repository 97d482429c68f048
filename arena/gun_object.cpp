/*
 * Fires one gun in the way its fireType selects. StartShooting and StopShooting branch on that
 * kind: a Loop gun switches a particle stream's emission, while a Spawn gun starts or stops the
 * Shooting sequence, whose handle is kept in shootingRun. Each turn of that sequence calls
 * shoot_once and then waits.
 */
#include "arena/gun_object.h"

#include <cmath>
#include "platform/core/engine.h"
#include "platform/fx/particle_system.h"

namespace game {

// The names stand in the order of the enum's values, Spawn 0 and Loop 1; a new kind needs its name
// at the same position.
std::vector<std::string> ff_enum_names(GunObject::Type) { return {"Spawn", "Loop"}; }

void GunObject::describe(ff::TypeBuilder<GunObject>& t) {
  t.field("fireType", &GunObject::fireType);
  t.field("ShotDelay", &GunObject::ShotDelay);
  t.field("BulletSpawnPoint", &GunObject::BulletSpawnPoint);
  t.field("Muzzle", &GunObject::Muzzle);
  t.field("Loop", &GunObject::Loop);
  t.field("Bullet", &GunObject::Bullet);
  t.routine("StartShooting", &GunObject::StartShooting);
  t.routine("StopShooting", &GunObject::StopShooting);
  t.validate([](const GunObject& g, ff::Validation& v) {
    // Only the references the chosen kind uses are required. The firing code dereferences them
    // without a test and relies on this check.
    switch (g.fireType) {
      case Type::Spawn:
        if (!(std::isfinite(g.ShotDelay) && g.ShotDelay > 0))
          v.error("ShotDelay", "A Spawn gun needs a positive ShotDelay (seconds between shots).");
        if (!g.Bullet.is_set()) v.error("Bullet", "A Spawn gun needs a bullet template to clone.");
        if (!g.BulletSpawnPoint.is_set()) v.error("BulletSpawnPoint", "A Spawn gun needs a spawn point for its bullets.");
        if (!g.Muzzle.is_set()) v.error("Muzzle", "A Spawn gun needs a muzzle particle system to play at each shot.");
        break;
      case Type::Loop:
        if (!g.Loop.is_set()) v.error("Loop", "A Loop gun needs the particle system of its stream.");
        break;
    }
  });
}

void GunObject::StartShooting() {
  switch (fireType) {
    case Type::Loop:
      // "Playing" is the stream's emission: particles still in flight after a stop must not
      // keep a new start from reopening the stream.
      if (!Loop->is_emitting()) Loop->play();
      break;
    case Type::Spawn:
      // Without this stop, a second start would leave the earlier sequence running beside the new
      // one and double the rate of fire.
      StopShooting();
      shootingRun = start_sequence(Shooting());
      break;
  }
}

void GunObject::StopShooting() {
  switch (fireType) {
    case Type::Loop:
      if (Loop->is_emitting()) Loop->stop_emitting();
      break;
    case Type::Spawn:
      shootingRun.stop();  // an empty or finished handle is fine to stop
      break;
  }
}

// Has no end of its own and runs until its handle is stopped. With a ShotDelay of 0.5, shots come
// at about 0, 0.5 and 1 second.
ff::Sequence GunObject::Shooting() {
  for (;;) {
    shoot_once();
    co_await ff::wait_seconds(ShotDelay);  // read now, so a change counts from the next wait
  }
}

void GunObject::shoot_once() {
  Muzzle->play();
  // Looked up at every shot, so each bullet leaves from where the gun points at that moment.
  const ff::Transform& at = BulletSpawnPoint->transform();
  engine().clone(*Bullet, at.position(), at.rotation());
  ++shots_;
}

}  // namespace game
