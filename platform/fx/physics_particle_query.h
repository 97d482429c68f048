// Particle collisions against the physics world: the ParticleCollisionQuery that the effects
// module uses whenever the physics module is installed and nothing else answers the query.
//
// Each particle's move is one ray cast (a sphere cast costs several times as much, and
// particles are small): from the particle's position along its move, as far as the move plus
// the particle's radius, so a particle stops where its surface meets a collider's. Solid
// colliders only; triggers never stop particles.
// Pitfall: a particle that starts inside a collider hits it at once (distance 0), so one with
// kill_on_hit set dies there and one without keeps bouncing off it; start emitters outside.
#pragma once
#include "platform/fx/particle_collision.h"

namespace ff {

class Physics;

class PhysicsParticleQuery final : public ParticleCollisionQuery {
 public:
  explicit PhysicsParticleQuery(const Physics& physics) : physics_(&physics) {}
  bool cast_particle(Vec3 from, Vec3 to, float radius, uint32_t layer_mask, ParticleHit& hit) override;

 private:
  const Physics* physics_;
};

}  // namespace ff
