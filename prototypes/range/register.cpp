/*
 * Adds the six range component types to the registry, one call per type; a further type needs its
 * header included above as well as its own add call.
 */
#include "prototypes/range/register.h"

#include "platform/core/registry.h"
#include "prototypes/range/gun.h"
#include "prototypes/range/ray_viewer_complete.h"
#include "prototypes/range/raycast_shoot_complete.h"
#include "prototypes/range/shootable_box.h"
#include "prototypes/range/target.h"
#include "prototypes/range/test_controller.h"

namespace game {

void register_range_components(ff::ComponentRegistry& registry) {
  registry.add<Gun>();
  registry.add<RaycastShootComplete>();
  registry.add<ShootableBox>();
  registry.add<Target>();
  registry.add<RayViewerComplete>();
  registry.add<TestController>();
}

}  // namespace game
