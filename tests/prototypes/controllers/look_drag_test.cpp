// PlayerLook turns by the drag's total distance since touch 0 came down; ViewDrag pans the
// camera so the ground point under the pointer stays there.
#include <gtest/gtest.h>
#include "platform/fx/camera.h"
#include "platform/math/quat.h"
#include "prototypes/controllers/player_look.h"
#include "prototypes/controllers/view_drag.h"
#include "tests/prototypes/controllers/controllers_world.h"

namespace game::test {
namespace {

void expect_rotation(const ff::Quat& actual, ff::Vec3 euler) {
  const ff::Quat want = ff::Quat::from_euler(euler);
  // q and -q are the same turn.
  const float dot = actual.x * want.x + actual.y * want.y + actual.z * want.z + actual.w * want.w;
  EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-5) << "wanted Euler " << euler.x << ", " << euler.y << ", " << euler.z;
}

class PlayerLookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    w.load(R"({"objects": [{"name": "Viewer", "rotation": [10, 20, 30], "components": [{"type": "PlayerLook"}]}]})");
  }
  PlayerLook& look() { return w.get<PlayerLook>("Viewer"); }
  ff::Quat rotation() { return w.object("Viewer").transform().rotation(); }
  ControllersWorld w;
};

TEST_F(PlayerLookTest, StartResetsTheTurnAndHalfAScreenRightIsNinetyDegreesOfYaw) {
  expect_rotation(rotation(), {0, 0, 0});
  w.touch(0, ff::TouchPhase::Began, {100, 100});
  w.touch(0, ff::TouchPhase::Moved, {500, 100});  // half of 800
  EXPECT_FLOAT_EQ(look().xAngle, 90);
  EXPECT_FLOAT_EQ(look().yAngle, 0);
  expect_rotation(rotation(), {0, 90, 0});
  w.touch(0, ff::TouchPhase::Moved, {100, 400});  // half of 600 up: 45 of pitch, turned by its negative
  EXPECT_FLOAT_EQ(look().xAngle, 0);
  EXPECT_FLOAT_EQ(look().yAngle, 45);
  expect_rotation(rotation(), {-45, 0, 0});
}

TEST_F(PlayerLookTest, BackAtTheStartRestoresTheAnglesAndANewTouchContinues) {
  w.touch(0, ff::TouchPhase::Began, {200, 200});
  w.touch(0, ff::TouchPhase::Moved, {600, 500});
  w.touch(0, ff::TouchPhase::Moved, {200, 200});
  EXPECT_FLOAT_EQ(look().xAngle, 0);
  EXPECT_FLOAT_EQ(look().yAngle, 0);
  w.touch(0, ff::TouchPhase::Moved, {400, 200});
  w.touch(0, ff::TouchPhase::Ended, {400, 200});
  ASSERT_FLOAT_EQ(look().xAngle, 45);
  // The next touch starts from 45 degrees, wherever it comes down.
  w.touch(0, ff::TouchPhase::Began, {700, 50});
  EXPECT_FLOAT_EQ(look().xAngleTemp, 45);
  w.touch(0, ff::TouchPhase::Moved, {500, 50});
  EXPECT_FLOAT_EQ(look().xAngle, 0);
}

TEST_F(PlayerLookTest, StillFingersSecondFingersAndTheMouseTurnNothing) {
  w.touch(0, ff::TouchPhase::Began, {100, 100});
  w.touch(0, ff::TouchPhase::Moved, {300, 100});
  const float yaw = look().xAngle;
  w.touches({ff::InputEvent::touch(0, ff::TouchPhase::Stationary, {300, 100}),
             ff::InputEvent::touch(1, ff::TouchPhase::Began, {600, 300})});
  w.touch(1, ff::TouchPhase::Moved, {700, 500});
  w.touch(0, ff::TouchPhase::Ended, {300, 100});
  w.touch(1, ff::TouchPhase::Ended, {700, 500});
  EXPECT_FLOAT_EQ(look().xAngle, yaw);
  w.mouse_down({100, 100});
  w.mouse_move({700, 500});
  w.mouse_up({700, 500});
  EXPECT_FLOAT_EQ(look().xAngle, yaw);
  EXPECT_FLOAT_EQ(look().yAngle, 0);
}

// ViewDrag on a main camera 10 units above the ground, looking straight down.
class ViewDragTest : public ::testing::Test {
 protected:
  void SetUp() override {
    w.load(R"({"objects": [{"name": "Main Camera", "tag": "MainCamera", "position": [2, 10, 3], "rotation": [90, 0, 0],
      "components": [{"type": "Camera"}, {"type": "ViewDrag", "z": 99}]}]})");
  }
  ff::Vec3 position() { return w.object("Main Camera").transform().position(); }
  ff::Vec3 on_screen(ff::Vec3 world) { return w.get<ff::Camera>("Main Camera").world_to_screen(world); }
  ControllersWorld w;
};

TEST_F(ViewDragTest, TheGroundPointUnderThePointerStaysUnderIt) {
  const ff::Vec3 start = position();
  const ff::Vec3 ground = w.get<ff::Camera>("Main Camera").screen_to_world({300, 200, 10});
  w.mouse_down({300, 200});
  EXPECT_EQ(position(), start) << "the press frame leaves the camera where it was";
  for (ff::Vec2 p : {ff::Vec2{420, 200}, ff::Vec2{520, 380}, ff::Vec2{100, 550}}) {
    w.mouse_move(p);
    const ff::Vec3 s = on_screen(ground);
    EXPECT_NEAR(s.x, p.x, 1e-2);
    EXPECT_NEAR(s.y, p.y, 1e-2);
    EXPECT_NEAR(position().y, 10, 1e-4);
  }
  auto& drag = w.get<ViewDrag>("Main Camera");
  EXPECT_FLOAT_EQ(drag.hit_position.z, 10) << "the depth is the height at the press";
  EXPECT_FLOAT_EQ(drag.current_position.z, 10);
  // After the release the pointer moves freely; the next press anchors anew.
  w.mouse_up({100, 550});
  const ff::Vec3 left = position();
  w.mouse_move({700, 100});
  EXPECT_EQ(position(), left);
  w.mouse_down({700, 100});
  EXPECT_EQ(w.get<ViewDrag>("Main Camera").camera_position, left);
}

TEST_F(ViewDragTest, TouchesAndAButtonHeldSinceBeforeTheComponentRanMoveNothing) {
  const ff::Vec3 start = position();
  w.touch(0, ff::TouchPhase::Began, {100, 100});
  w.touch(0, ff::TouchPhase::Moved, {600, 400});
  EXPECT_EQ(position(), start);
  // The button goes down while the component is off; once on, the held button has no anchor.
  auto& drag = w.get<ViewDrag>("Main Camera");
  drag.set_enabled(false);
  w.mouse_down({100, 100});
  drag.set_enabled(true);
  w.mouse_move({600, 400});
  EXPECT_EQ(position(), start);
}

}  // namespace
}  // namespace game::test
