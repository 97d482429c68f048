/*
 * Answers a particle's swept-sphere query with a single ray along the centre's path, lengthened by
 * the radius to allow for the sphere's front.
 */
#include "platform/fx/physics_particle_query.h"
#include <algorithm>
#include "platform/core/scene_object.h"
#include "platform/physics/physics.h"

namespace ff {

bool PhysicsParticleQuery::cast_particle(Vec3 from, Vec3 to, float radius, uint32_t layer_mask, ParticleHit& hit) {
  const Vec3 move = to - from;
  const float length = move.length();
  if (!(length > 0)) return false;
  auto r = physics_->raycast(from, move, length + radius, layer_mask, QueryTriggers::Ignore);
  if (!r || !r->object) return false;
  hit.point = r->point;
  hit.normal = r->normal;
  // With length 1, radius 0.1 and distance 0.6 the fraction is 0.5; a surface already within the
  // radius gives 0.
  hit.fraction = std::clamp((r->distance - radius) / length, 0.0f, 1.0f);
  hit.object = r->object->id();
  return true;
}

}  // namespace ff
