// The open scene's layer matrix into the physics world.
#include "platform/physics/physics_system.h"

namespace ff {

void PhysicsSystem::scene_loaded(Engine&) { take_scene_layers(); }

void PhysicsSystem::take_scene_layers() {
  const LayerMatrix& wanted = engine_.scene_layers();
  // Only the pairs that differ: each change makes the world look at every pair again.
  for (int a = 0; a < LayerMatrix::kLayers; ++a)
    for (int b = a; b < LayerMatrix::kLayers; ++b)
      if (world_.layers_meet(a, b) != wanted.meet(a, b)) world_.set_layers_meet(a, b, wanted.meet(a, b));
}

}  // namespace ff
