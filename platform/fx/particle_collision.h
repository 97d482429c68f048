// What particles need from the physics world: one swept-sphere query per moving particle.
//
// The effects module asks the engine for a ParticleCollisionQuery service and, when none is
// provided, answers with the physics world (physics_particle_query.h); tests provide simple
// geometry instead. Keeping the interface this small keeps particles independent of how the
// world is stored.
// Pitfall: implementations report solid colliders only (a trigger volume is not a surface a
// particle can strike) and must not keep or allocate per call; the query runs once per live
// colliding particle per frame.
#pragma once
#include <cstdint>
#include "platform/core/ref.h"
#include "platform/math/vec.h"

namespace ff {

struct ParticleHit {
  Vec3 point;         // world point where the particle touches the surface
  Vec3 normal;        // unit surface normal at the point, facing the particle
  float fraction = 0; // 0..1 along the segment from..to where the contact happens
  ObjectId object;    // the object that carries the struck collider
};

class ParticleCollisionQuery {
 public:
  virtual ~ParticleCollisionQuery() = default;
  // The first solid collider on a layer whose bit is set in `layer_mask` that a sphere of
  // `radius` touches while moving in a straight line from `from` to `to`; false when none.
  virtual bool cast_particle(Vec3 from, Vec3 to, float radius, uint32_t layer_mask, ParticleHit& hit) = 0;
};

}  // namespace ff
