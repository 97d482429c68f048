// characterMovement: a press whose downward 2D ray finds a collider starts a drag; movement
// publishes the target position. The camera is orthographic, 60 pixels per world unit, with
// the world origin at the screen centre (400, 300).
#include <gtest/gtest.h>
#include "prototypes/controllers/character_movement.h"
#include "tests/prototypes/controllers/controllers_world.h"

namespace game::test {
namespace {

constexpr const char* kScene = R"({"objects": [
  {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
   "components": [{"type": "Camera", "projection": "Orthographic", "orthographic_size": 5}]},
  {"name": "Player", "position": [1, 0, 0],
   "components": [{"type": "characterMovement"}, {"type": "Collider2D", "size": [1, 1]}]},
  {"name": "Box", "position": [3, -2, 5], "components": [{"type": "Collider2D", "size": [1, 1]}]}
]})";

// The screen point of a world point in the x-y plane.
ff::Vec2 screen(float x, float y) { return {400 + x * 60, 300 + y * 60}; }

class CharacterMovementTest : public ::testing::Test {
 protected:
  void SetUp() override { w.load(kScene); }
  characterMovement& mover() { return w.get<characterMovement>("Player"); }
  ControllersWorld w;
};

TEST_F(CharacterMovementTest, PressesFindCollidersUnderOrBelowThePointerOnly) {
  struct Row {
    const char* what;
    ff::Vec2 press;       // world x-y of the press
    bool drags;
    ff::Vec2 displacement;
  };
  const Row rows[] = {
      {"on the box", {3, -2}, true, {2, -2}},
      {"above the box, empty under the pointer", {3, 3}, true, {2, -2}},
      {"on the object that carries the component", {1, 0}, true, {0, 0}},
      {"empty space with nothing below", {-4, 0}, false, {0, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ControllersWorld fresh;
    fresh.load(kScene);
    auto& m = fresh.get<characterMovement>("Player");
    fresh.mouse_down(screen(row.press.x, row.press.y));
    EXPECT_EQ(m.m_bDragging, row.drags);
    EXPECT_EQ(m.m_dragDisplacement, row.displacement);
    fresh.mouse_move(screen(-1, 1));
    if (row.drags) {
      EXPECT_NEAR(m.m_playerTargetPosition.x, -1 + row.displacement.x, 1e-4);
      EXPECT_NEAR(m.m_playerTargetPosition.y, 1 + row.displacement.y, 1e-4);
    } else {
      EXPECT_EQ(m.m_playerTargetPosition, ff::Vec3{});
    }
    EXPECT_EQ(m.m_bPlayerForceAdded, row.drags);
    EXPECT_EQ(m.m_playerTargetPosition.z, 0) << "z is never written, even for a box at z 5";
  }
}

TEST_F(CharacterMovementTest, ReleaseEndsTheDragButKeepsTargetAndFlag) {
  w.mouse_down(screen(3, -2));
  w.mouse_move(screen(0, 0));
  w.mouse_up(screen(0, 0));
  EXPECT_FALSE(mover().m_bDragging);
  EXPECT_FALSE(mover().m_bMouseTracking);
  const ff::Vec3 kept = mover().m_playerTargetPosition;
  w.mouse_move(screen(-3, 2));
  EXPECT_EQ(mover().m_playerTargetPosition, kept);
  EXPECT_TRUE(mover().m_bPlayerForceAdded) << "nothing sets it back";
}

TEST_F(CharacterMovementTest, PressAndReleaseInOneFrameCountAsThePressOnly) {
  w.mouse_click_in_one_frame(screen(3, -2));
  EXPECT_TRUE(mover().m_bMouseTracking);
  EXPECT_TRUE(mover().m_bDragging);
  w.idle();  // no new input: still tracked, so the frame moves the target
  EXPECT_NEAR(mover().m_playerTargetPosition.x, 5, 1e-4);
  EXPECT_NEAR(mover().m_playerTargetPosition.y, -4, 1e-4);
  // The next press is no press while tracking (the frame moves), and its release ends it all.
  w.mouse_down(screen(0, 0));
  EXPECT_TRUE(mover().m_bMouseTracking);
  EXPECT_NEAR(mover().m_playerTargetPosition.x, 2, 1e-4);
  w.mouse_up(screen(0, 0));
  EXPECT_FALSE(mover().m_bMouseTracking);
  EXPECT_FALSE(mover().m_bDragging);
}

TEST_F(CharacterMovementTest, PressWhileTrackingIsNoPressButItsReleaseStillEndsTheDrag) {
  w.mouse_click_in_one_frame(screen(3, -2));  // tracking from here on
  ASSERT_TRUE(mover().m_bMouseTracking);
  // A second press (on the player itself) while tracking: not taken; the release ends the drag.
  w.mouse_click_in_one_frame(screen(1, 0));
  EXPECT_EQ(mover().m_dragDisplacement, (ff::Vec2{2, -2})) << "TouchDownAt was not called again";
  EXPECT_FALSE(mover().m_bDragging);
  EXPECT_FALSE(mover().m_bMouseTracking);
}

TEST_F(CharacterMovementTest, PhonesFollowTouchZeroOnlyAndNeverTheTrackingFlag) {
  w.input().set_platform(ff::Platform::Android);
  w.touch(0, ff::TouchPhase::Began, screen(3, -2));
  EXPECT_TRUE(mover().m_bDragging);
  EXPECT_FALSE(mover().m_bMouseTracking);
  w.touch(0, ff::TouchPhase::Moved, screen(0, 0));
  EXPECT_NEAR(mover().m_playerTargetPosition.x, 2, 1e-4);
  // A stationary touch 0 and a second finger moving call nothing.
  w.touches({ff::InputEvent::touch(0, ff::TouchPhase::Stationary, screen(0, 0)),
             ff::InputEvent::touch(1, ff::TouchPhase::Began, screen(-3, 3))});
  w.touch(1, ff::TouchPhase::Moved, screen(-4, 4));
  EXPECT_NEAR(mover().m_playerTargetPosition.x, 2, 1e-4);
  EXPECT_TRUE(mover().m_bDragging);
  // The mouse is not read on a phone.
  w.mouse_down(screen(-4, 0));
  EXPECT_FALSE(mover().m_bMouseTracking);
  w.touch(0, ff::TouchPhase::Canceled, screen(0, 0));
  EXPECT_FALSE(mover().m_bDragging);
}

}  // namespace
}  // namespace game::test
