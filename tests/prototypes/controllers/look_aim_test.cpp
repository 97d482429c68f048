// MouseLook and AimCtrl: input times sensitivity, accumulated over the frame, written as local
// Euler angles; AimCtrl clamps to its locks and fades the joystick while the pointer holds still.
// PlayerMoves: a drag turns m_player at a rate set by the finger's distance from its start.
#include <gtest/gtest.h>
#include <cmath>
#include "platform/math/quat.h"
#include "prototypes/controllers/aim_ctrl.h"
#include "prototypes/controllers/mouse_look.h"
#include "prototypes/controllers/player_moves.h"
#include "tests/prototypes/controllers/controllers_world.h"
#include "tests/support/log_capture.h"

namespace game::test {
namespace {

void expect_local_turn(const ff::SceneObject& o, ff::Vec2 rotation) {
  const ff::Quat got = o.transform().local_rotation();
  const ff::Quat want = ff::Quat::from_euler({rotation.y, rotation.x, 0});
  const float dot = got.x * want.x + got.y * want.y + got.z * want.z + got.w * want.w;
  EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-5);
}

// --- MouseLook ---

class MouseLookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    w.load(R"({"objects": [{"name": "Head", "rotation": [0, 0, 40], "components": [{"type": "MouseLook",
      "sensitivity": [60, 30], "acceleration": [120, 120], "inputLagPeriod": 0.1}]}]})");
  }
  MouseLook& look() { return w.get<MouseLook>("Head"); }
  void axes(float x, float y) {
    w.input().push(ff::InputEvent::axis("Mouse X", x));
    w.input().push(ff::InputEvent::axis("Mouse Y", y));
    w.idle();
  }
  ControllersWorld w;
};

TEST_F(MouseLookTest, TheTurnFollowsThisFramesAxesWithoutLimit) {
  EXPECT_EQ(look().rotation, ff::Vec2{}) << "a still mouse turns nothing";
  expect_local_turn(w.object("Head"), {0, 0});  // the first frame overwrote the placed roll
  axes(2, -1);
  EXPECT_FLOAT_EQ(look().rotation.x, 2 * 60 / 60.0f);
  EXPECT_FLOAT_EQ(look().rotation.y, -1 * 30 / 60.0f);
  expect_local_turn(w.object("Head"), look().rotation);
  for (int i = 0; i < 600; ++i) axes(10, 0);
  EXPECT_GT(look().rotation.x, 900) << "no clamp";
  const ff::Vec2 held = look().rotation;
  w.idle(5);
  EXPECT_EQ(look().rotation, held);
}

TEST_F(MouseLookTest, VelocityAndHeldInputAreKeptButNeverTurnTheObject) {
  axes(2, 0);  // wanted (120, 0); velocity may move 2 degrees per second this frame
  EXPECT_FLOAT_EQ(look().velocity.x, 2);
  EXPECT_FLOAT_EQ(look().rotation.x, 2) << "the turn uses the wanted velocity, not the smoothed one";
  EXPECT_EQ(look().lastInputEvent, (ff::Vec2{2, 0}));
  EXPECT_FLOAT_EQ(look().ipnutLagTimer, 0);
  w.idle(3);  // still frames within the hold period keep the last input
  EXPECT_EQ(look().lastInputEvent, (ff::Vec2{2, 0}));
  EXPECT_NEAR(look().ipnutLagTimer, 3 / 60.0f, 1e-6);
  EXPECT_FLOAT_EQ(look().velocity.x, 0) << "eased back to the still mouse's wanted 0";
  w.idle(4);  // past 0.1 s: the still input replaces it
  EXPECT_EQ(look().lastInputEvent, ff::Vec2{});
  EXPECT_FLOAT_EQ(look().rotation.x, 2);

  ControllersWorld still;
  still.load(R"({"objects": [{"name": "Head", "components": [{"type": "MouseLook", "sensitivity": [0, 0]}]}]})");
  still.input().push(ff::InputEvent::axis("Mouse X", 50));
  still.idle();
  EXPECT_EQ(still.get<MouseLook>("Head").rotation, ff::Vec2{});
}

// --- AimCtrl: the joystick is 100 pixels from rest to full; a finger drives it so the mouse
// stays free for the hold-still test. ---

constexpr const char* kAimScene = R"({"objects": [
  {"name": "Stick", "components": [{"type": "FloatingJoystick", "radius": 100, "dead_zone": 0.1}]},
  {"name": "Aim", "components": [{"type": "AimCtrl", "joystick": "Stick", "sensitivity": [60, 60],
    "HorizontalLock": [-30, 30], "VerticalLock": [-10, 20]}]}
]})";

class AimCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override { w.load(kAimScene); }
  AimCtrl& aim() { return w.get<AimCtrl>("Aim"); }
  // Grabs the stick at (400, 300) and holds it at `offset` pixels from there.
  void push_stick(ff::Vec2 offset) {
    w.touch(0, ff::TouchPhase::Began, {400, 300});
    w.touch(0, ff::TouchPhase::Moved, ff::Vec2{400, 300} + offset);
  }
  ControllersWorld w;
};

TEST_F(AimCtrlTest, FullStickTurnsAtTheSensitivityWithTheVerticalNegated) {
  push_stick({100, 0});
  EXPECT_NEAR(aim().rotation.x, 1, 1e-5) << "full right: 60 degrees per second for one frame";
  w.touch(0, ff::TouchPhase::Moved, {400, 350});  // up half way: the pitch goes down
  EXPECT_NEAR(aim().rotation.y, -0.5f, 1e-5);
  expect_local_turn(w.object("Aim"), aim().rotation);
  w.touch(0, ff::TouchPhase::Ended, {400, 350});
  const ff::Vec2 at_rest = aim().rotation;
  aim().LagTime = 0.3f;
  w.idle(10);
  EXPECT_EQ(aim().rotation, at_rest) << "a stick at rest turns nothing, whatever LagTime is";
}

TEST_F(AimCtrlTest, RotationNeverLeavesTheLocksAndBacksOffThemAtOnce) {
  aim().sensitivity = {600, 600};  // about 7 degrees a frame on each axis at full diagonal
  w.touch(0, ff::TouchPhase::Began, {400, 300});
  w.touch(0, ff::TouchPhase::Moved, {500, 200});  // right and down: yaw and pitch grow
  w.idle(30);
  EXPECT_EQ(aim().rotation, (ff::Vec2{30, 20}));
  w.touch(0, ff::TouchPhase::Moved, {300, 400});  // straight back: one frame's worth off each lock
  const float step = 600 * std::sqrt(0.5f) / 60;
  EXPECT_NEAR(aim().rotation.x, 30 - step, 1e-3);
  EXPECT_NEAR(aim().rotation.y, 20 - step, 1e-3);
  w.idle(30);
  EXPECT_EQ(aim().rotation, (ff::Vec2{-30, -10}));
}

TEST_F(AimCtrlTest, ALockWhoseLowerBoundExceedsItsUpperPinsToOneBound) {
  struct Row {
    float start;  // yaw before the frame (the stick at rest)
    float expected;
  };
  // HorizontalLock (10, -10): below 10 becomes 10, anything else becomes -10.
  const Row rows[] = {{0, 10}, {-50, 10}, {10, -10}, {50, -10}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.start);
    ControllersWorld fresh;
    fresh.load(kAimScene);
    auto& a = fresh.get<AimCtrl>("Aim");
    a.HorizontalLock = {10, -10};
    a.rotation.x = row.start;
    fresh.idle();
    EXPECT_FLOAT_EQ(a.rotation.x, row.expected);
  }
}

TEST_F(AimCtrlTest, APointerHeldStillFadesTheStickAndTenPixelsRestoresIt) {
  // The mouse is held away from the stick's finger; the finger keeps the stick full right.
  aim().HorizontalLock = {-1e6f, 1e6f};
  push_stick({100, 0});
  w.mouse_down({700, 500});
  EXPECT_EQ(aim().LastMousePosition, (ff::Vec2{700, 500}));
  EXPECT_FLOAT_EQ(aim().LagTime, 1);
  struct Row {
    const char* what;
    ff::Vec2 mouse;
    float lag_after;  // LagTime after the frame
    ff::Vec2 anchor_after;
  };
  const float fade = 0.4f / 60;
  const Row rows[] = {
      {"still", {700, 500}, 1 - fade, {700, 500}},
      {"9.9 pixels away", {709.9f, 500}, 1 - 2 * fade, {700, 500}},
      {"exactly 10 pixels away counts as moved", {706, 508}, 1, {706, 508}},
      {"still again", {706, 508}, 1 - fade, {706, 508}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const float yaw = aim().rotation.x;
    w.mouse_move(row.mouse);
    EXPECT_NEAR(aim().LagTime, row.lag_after, 1e-6);
    EXPECT_EQ(aim().LastMousePosition, row.anchor_after);
    EXPECT_NEAR(aim().rotation.x - yaw, row.lag_after * 60 / 60.0f, 1e-4) << "the stick scaled by LagTime";
  }
  w.idle(200);
  EXPECT_FLOAT_EQ(aim().LagTime, 0) << "never below 0";
  const float yaw = aim().rotation.x;
  w.idle();
  EXPECT_FLOAT_EQ(aim().rotation.x, yaw);
  // Released: full rate again, and LagTime keeps its value for a later press near the anchor.
  w.mouse_up({706, 508});
  w.idle();
  EXPECT_NEAR(aim().rotation.x - yaw, 2, 1e-4) << "two frames at full rate (release frame and one more)";
  EXPECT_FLOAT_EQ(aim().LagTime, 0);
  w.mouse_down({706, 508});
  EXPECT_FLOAT_EQ(aim().LagTime, 0);
}

// --- PlayerMoves ---

class PlayerMovesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    w.load(R"({"fixed_delta_time": 0.02, "objects": [
      {"name": "Turret", "rotation": [10, 40, 0]},
      {"name": "Mover", "components": [{"type": "PlayerMoves", "m_player": "Turret"}]}]})");
  }
  PlayerMoves& moves() { return w.get<PlayerMoves>("Mover"); }
  ControllersWorld w;
};

TEST_F(PlayerMovesTest, StartsFromThePlayersAnglesAndClampsOnlyThePitch) {
  EXPECT_NEAR(moves().rotX, 10, 1e-3);
  EXPECT_NEAR(moves().rotY, 40, 1e-3);
  // With frames as long as the fixed step, each frame runs the step once by fixed step and once
  // by frame: one finger 100 pixels right of its start turns 2 * 100 * 0.02 * 0.5 = 2 degrees.
  w.touch(0, ff::TouchPhase::Began, {200, 200}, 0.02f);
  w.touch(0, ff::TouchPhase::Moved, {300, 200}, 0.02f);
  EXPECT_NEAR(moves().rotY, 42, 1e-3);
  w.touch(0, ff::TouchPhase::Moved, {300, 200}, 0.02f);  // held away: keeps turning
  EXPECT_NEAR(moves().rotY, 44, 1e-3);
  for (int i = 0; i < 100; ++i) w.touch(0, ff::TouchPhase::Moved, {300, 600}, 0.02f);
  EXPECT_FLOAT_EQ(moves().rotX, -30) << "a finger above its start lowers the pitch, to -30 at most";
  EXPECT_GT(moves().rotY, 200) << "the yaw has no limit";
  for (int i = 0; i < 100; ++i) w.touch(0, ff::TouchPhase::Moved, {300, 0}, 0.02f);
  EXPECT_FLOAT_EQ(moves().rotX, 30);
  const ff::Vec3 e = w.object("Turret").transform().euler();
  EXPECT_NEAR(e.x, 30, 1e-3);
  EXPECT_FLOAT_EQ(moves().origRot.y, 40) << "kept from the start";
}

TEST(PlayerMoves, APlayerTiltedDownKeepsItsTiltAtTheFirstDragStep) {
  ControllersWorld w;
  w.load(R"({"objects": [{"name": "Turret", "rotation": [-10, 0, 0]},
    {"name": "Mover", "components": [{"type": "PlayerMoves", "m_player": "Turret"}]}]})");
  auto& moves = w.get<PlayerMoves>("Mover");
  EXPECT_NEAR(moves.rotX, -10, 1e-3);
  w.touch(0, ff::TouchPhase::Began, {200, 200});
  w.touch(0, ff::TouchPhase::Moved, {201, 200});  // sideways only: the pitch stays
  EXPECT_NEAR(moves.rotX, -10, 1e-3);
}

TEST_F(PlayerMovesTest, TwoFingersSkipTheFramePathAndAnEndingTouchClearsTheStart) {
  w.touches({ff::InputEvent::touch(0, ff::TouchPhase::Began, {200, 200}),
             ff::InputEvent::touch(1, ff::TouchPhase::Began, {500, 300})}, 0.02f);
  EXPECT_EQ(moves().initTouch.position, (ff::Vec2{500, 300})) << "the last touch that began";
  // Both fingers move: only the fixed step handles them, each measured from (500, 300).
  const float yaw = moves().rotY;
  w.touches({ff::InputEvent::touch(0, ff::TouchPhase::Moved, {450, 300}),
             ff::InputEvent::touch(1, ff::TouchPhase::Moved, {550, 300})}, 0.02f);
  EXPECT_NEAR(moves().rotY - yaw, (50 - 50) * 0.02f * 0.5f, 1e-4);
  w.touches({ff::InputEvent::touch(0, ff::TouchPhase::Moved, {400, 300}),
             ff::InputEvent::touch(1, ff::TouchPhase::Stationary, {550, 300})}, 0.02f);
  EXPECT_NEAR(moves().rotY - yaw, -100 * 0.02f * 0.5f * 1, 1e-4) << "one step by fixed step only";
  // Finger 1 lifts: the start record is cleared, and finger 0, alone, measures from (0, 0).
  w.touches({ff::InputEvent::touch(1, ff::TouchPhase::Ended, {550, 300})}, 0.02f);
  EXPECT_EQ(moves().initTouch.position, ff::Vec2{});
  const float before = moves().rotY;
  w.touch(0, ff::TouchPhase::Moved, {100, 300}, 0.02f);
  EXPECT_NEAR(moves().rotY - before, 2 * (100 - 0) * 0.02f * 0.5f, 1e-3);
}

TEST_F(PlayerMovesTest, APrimaryMousePressWritesMouse0) {
  ff::test::LogCapture log;
  w.mouse_down({10, 10});
  w.idle();
  w.mouse_up({10, 10});
  int lines = 0;
  for (const auto& l : log.lines()) lines += l.text == "Mouse0";
  EXPECT_EQ(lines, 1);
}

}  // namespace
}  // namespace game::test
