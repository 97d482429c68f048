/*
 * Drives a FloatingJoystick through a small engine with raw touch and mouse events and checks
 * whether it is held, where its base sits and which direction it reports. Events go into the
 * engine's input and reach the stick when run_frames runs a frame. A press inside the stick's area
 * puts the base there; later moves of that pointer give the direction, until release or disabling
 * sets it back to zero.
 */
#include "platform/input/floating_joystick.h"
#include <gtest/gtest.h>
#include <cmath>
#include "tests/support/modules_fixture.h"

namespace ff {
namespace {

class JoystickTest : public ::testing::Test {
 protected:
  JoystickTest() {
    t.input().push(InputEvent::screen_size(1000, 800));
    SceneObject& o = t.engine.create_object("Stick");
    stick = &o.add_component<FloatingJoystick>();
    stick->radius = 100;
    stick->dead_zone = 0.2f;
    stick->area_anchor_max = {0.5f, 1};  // left half of the screen
    // One frame must run so that the 1000 by 800 screen is in force before the first press; the
    // half-width area then ends at x = 500.
    t.run_frames(1);
  }
  void touch(TouchPhase phase, Vec2 at) {
    t.input().push(InputEvent::touch(4, phase, at));
    t.run_frames(1);
  }
  test::ModulesEngine t;
  FloatingJoystick* stick = nullptr;
};

TEST_F(JoystickTest, DirectionIsOffsetOverRadiusZeroInTheDeadZoneAndClampedToOne) {
  touch(TouchPhase::Began, {200, 300});
  EXPECT_TRUE(stick->held());
  EXPECT_EQ(stick->base_position(), (Vec2{200, 300}));
  EXPECT_EQ(stick->direction(), (Vec2{0, 0}));
  struct Case {
    Vec2 at;
    Vec2 expected;
    bool exactly_zero;
  } cases[] = {
      {{210, 300}, {0, 0}, true},          // 0.1 of the radius: inside the dead zone
      {{200, 320}, {0, 0}, true},          // exactly on the dead zone's edge
      {{250, 300}, {0.5f, 0}, false},
      {{200, 240}, {0, -0.6f}, false},
      {{260, 380}, {0.6f, 0.8f}, false},   // length exactly 1
      {{500, 300}, {1, 0}, false},         // far beyond: clamped
      {{-100, -50}, {-200 / std::sqrt(130000.0f), -300 / std::sqrt(130000.0f)}, false},  // clamped onto the screen at (0, 0)
  };
  // With the base at (200, 300), a touch at (250, 300) gives 50 / 100 = 0.5: the value is not
  // rescaled to start from zero at the dead zone's edge. For (-100, -50) the touch is first
  // clamped to (0, 0), so the offset is (-200, -300) with length sqrt(130000).
  for (const Case& c : cases) {
    touch(TouchPhase::Moved, c.at);
    Vec2 d = stick->direction();
    // Inside the dead zone the result must be exactly zero, so no tolerance is allowed there.
    if (c.exactly_zero) {
      EXPECT_EQ(d.x, 0.0f) << c.at.x << "," << c.at.y;
      EXPECT_EQ(d.y, 0.0f) << c.at.x << "," << c.at.y;
    } else {
      EXPECT_NEAR(d.x, c.expected.x, 1e-5f) << c.at.x << "," << c.at.y;
      EXPECT_NEAR(d.y, c.expected.y, 1e-5f) << c.at.x << "," << c.at.y;
    }
    EXPECT_LE(d.length(), 1.0f + 1e-6f);
  }
  touch(TouchPhase::Moved, {900, 300});  // full deflection, into the other half of the screen
  EXPECT_NEAR(stick->direction().length(), 1.0f, 1e-6f);
  // The knob stops one radius from the base, at 200 + 100, although the finger is at 900.
  EXPECT_NEAR(stick->knob_position().x, 300, 1e-3f);

  touch(TouchPhase::Ended, {900, 300});
  EXPECT_FALSE(stick->held());
  EXPECT_EQ(stick->direction().x, 0.0f);
  EXPECT_EQ(stick->direction().y, 0.0f);
}

TEST_F(JoystickTest, PressesOutsideItsAreaAreIgnored) {
  touch(TouchPhase::Began, {800, 300});
  EXPECT_FALSE(stick->held());
  touch(TouchPhase::Moved, {100, 300});  // moving into the area later does not grab it
  EXPECT_FALSE(stick->held());
  EXPECT_EQ(stick->direction(), (Vec2{0, 0}));
}

TEST_F(JoystickTest, TheMouseDrivesItToo) {
  t.input().push(InputEvent::mouse_move({100, 100}));
  t.input().push(InputEvent::mouse_button(0, true));
  t.run_frames(1);
  EXPECT_TRUE(stick->held());
  t.input().push(InputEvent::mouse_move({100, 300}));
  t.run_frames(1);
  EXPECT_EQ(stick->direction(), (Vec2{0, 1}));
  t.input().push(InputEvent::mouse_button(0, false));
  t.run_frames(1);
  EXPECT_FALSE(stick->held());
  EXPECT_EQ(stick->direction(), (Vec2{0, 0}));

  // A click within one frame grabs and lets go at once.
  t.input().push(InputEvent::mouse_button(0, true));
  t.input().push(InputEvent::mouse_button(0, false));
  t.run_frames(1);
  EXPECT_FALSE(stick->held());
}

TEST_F(JoystickTest, OnlyTheGrabbingFingerMovesIt) {
  touch(TouchPhase::Began, {200, 300});
  t.input().push(InputEvent::touch(8, TouchPhase::Began, {210, 310}));
  t.input().push(InputEvent::touch(8, TouchPhase::Moved, {400, 310}));
  t.run_frames(1);
  EXPECT_EQ(stick->direction(), (Vec2{0, 0}));
  t.input().push(InputEvent::touch(8, TouchPhase::Ended, {400, 310}));
  // The second frame lets finger 8 leave the touch list, so the grab is shown to hold after that
  // too.
  t.run_frames(2);
  EXPECT_TRUE(stick->held());
}

TEST_F(JoystickTest, DisablingReleasesIt) {
  touch(TouchPhase::Began, {200, 300});
  touch(TouchPhase::Moved, {300, 300});
  EXPECT_EQ(stick->direction(), (Vec2{1, 0}));
  stick->set_enabled(false);
  // No frame runs between disabling and these checks, so the release must show at once and not at
  // the next update.
  EXPECT_FALSE(stick->held());
  EXPECT_EQ(stick->direction(), (Vec2{0, 0}));
}

TEST(JoystickData, BadRadiusOrDeadZoneIsALoadError) {
  test::ModulesEngine t;
  // Both values are wrong in one component and both are reported, radius first, so one bad field
  // does not hide the other.
  auto problems = t.problems_of(R"({"objects": [{"name": "S", "components": [
      {"type": "FloatingJoystick", "radius": 0, "dead_zone": 1.5}]}]})");
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_NE(problems[0].to_string().find("radius"), std::string::npos);
  EXPECT_NE(problems[1].to_string().find("dead zone"), std::string::npos);
}

}  // namespace
}  // namespace ff
