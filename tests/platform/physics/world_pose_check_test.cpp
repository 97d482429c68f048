// Poses handed to the 3D world are refused unless every one of their ten numbers is finite,
// and a refused pose leaves the collider as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include "platform/core/errors.h"
#include "platform/physics/physics_world.h"
#include "tests/platform/physics/world_test_support.h"

namespace ff {
namespace {

using test::sphere_at;

// The pose with its n-th number (position, rotation x y z w, scale) set to v.
Pose with_number(Pose p, int n, float v) {
  float numbers[10];
  std::memcpy(numbers, &p, sizeof numbers);
  numbers[n] = v;
  std::memcpy(&p, numbers, sizeof numbers);
  return p;
}

TEST(WorldPoses, AnyNumberThatIsNotFiniteIsRefusedAndChangesNothing) {
  using limits = std::numeric_limits<float>;
  const Pose start{{1, 2, 3}, Quat::identity(), {1, 1, 1}};
  for (float bad : {limits::infinity(), -limits::infinity(), limits::quiet_NaN()})
    for (int n = 0; n < 10; ++n) {
      SCOPED_TRACE(testing::Message() << "number " << n << " = " << bad);
      PhysicsWorld w;
      ColliderDesc d = sphere_at({0, 0, 0});
      d.pose = with_number(start, n, bad);
      EXPECT_THROW(w.create(d), ContractError);
      d.pose = start;
      ColliderHandle h = w.create(d);
      EXPECT_THROW(w.set_pose(h, with_number(start, n, bad)), ContractError);
      EXPECT_TRUE(w.pose(h) == start);
    }
}

TEST(WorldPoses, ExtremeFiniteNumbersAreTaken) {
  using limits = std::numeric_limits<float>;
  for (float edge : {limits::max(), -limits::max(), limits::denorm_min(), -limits::min()})
    for (int n = 0; n < 3; ++n) {  // the position's numbers
      SCOPED_TRACE(testing::Message() << "number " << n << " = " << edge);
      PhysicsWorld w;
      ColliderHandle h = w.create(sphere_at({0, 0, 0}));
      const Pose p = with_number(w.pose(h), n, edge);
      EXPECT_NO_THROW(w.set_pose(h, p));
      EXPECT_NO_THROW(w.step(0.02f));  // the bounds and the grids take it too
      const Pose taken = w.pose(h);
      EXPECT_EQ(std::memcmp(&taken, &p, sizeof(Pose)), 0);
    }
}

}  // namespace
}  // namespace ff
