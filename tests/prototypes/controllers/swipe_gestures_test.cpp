// Swipe reports one swipe when the pointer is more than 125 pixels from its press; SwipeTest
// turns swipes into unit steps.
#include <gtest/gtest.h>
#include "prototypes/controllers/swipe.h"
#include "prototypes/controllers/swipe_test.h"
#include "tests/prototypes/controllers/controllers_world.h"

namespace game::test {
namespace {

// Drives a Swipe detector with simulated touch and mouse input and reads its direction flags and
// SwipeDelta after each input. The four flags are folded into one direction, so a single table of
// drags serves both kinds of pointer. Every drag in that table gets a new world, so no press
// carries over to the next. The scene also links a SwipeTest to the detector, and the last test
// reads its steps while checking that the player stays put.
constexpr const char* kScene = R"({"objects": [
  {"name": "Detector", "components": [{"type": "Swipe"}]},
  {"name": "Steps", "components": [{"type": "SwipeTest", "swipeControls": "Detector", "player": "Player"}]},
  {"name": "Player", "position": [5, 0, 5]}
]})";

enum class Dir { None, Left, Right, Up, Down };

Dir reported(const Swipe& s) {
  const int count = s.SwipeLeft() + s.SwipeRight() + s.SwipeUp() + s.SwipeDown();
  if (count > 1) return Dir::None;  // never two at once; fails the comparison below as None
  if (s.SwipeLeft()) return Dir::Left;
  if (s.SwipeRight()) return Dir::Right;
  if (s.SwipeUp()) return Dir::Up;
  if (s.SwipeDown()) return Dir::Down;
  return Dir::None;
}

struct DragCase {
  const char* what;
  ff::Vec2 delta;
  Dir expected;
};

// The limit applies to the length of the drag, not to each axis: (100, 100) is about 141 pixels
// long and counts, though neither part exceeds 125. The longer axis picks the direction and a tie
// goes to the vertical, so (130, -129) is Right but (100, 100) is Up.
const DragCase kDrags[] = {
    {"exactly 125 right", {125, 0}, Dir::None},
    {"126 right", {126, 0}, Dir::Right},
    {"126 left", {-126, 0}, Dir::Left},
    {"200 down", {0, -200}, Dir::Down},
    {"diagonal tie up-right", {100, 100}, Dir::Up},
    {"diagonal tie down-left", {-100, -100}, Dir::Down},
    {"mostly sideways", {130, -129}, Dir::Right},
};

TEST(Swipe, DragsByMouseAndByTouchReportTheSameSwipes) {
  for (bool by_touch : {false, true}) {
    for (const DragCase& c : kDrags) {
      SCOPED_TRACE(std::string(c.what) + (by_touch ? " by touch" : " by mouse"));
      ControllersWorld w;
      w.load(kScene);
      auto& swipe = w.get<Swipe>("Detector");
      const ff::Vec2 start{300, 300};
      if (by_touch) w.touch(0, ff::TouchPhase::Began, start);
      else w.mouse_down(start);
      EXPECT_EQ(reported(swipe), Dir::None);
      if (by_touch) w.touch(0, ff::TouchPhase::Moved, start + c.delta);
      else w.mouse_move(start + c.delta);
      EXPECT_EQ(reported(swipe), c.expected);
      if (c.expected == Dir::None) {
        // A drag that stays within the limit keeps its offset from the press readable.
        EXPECT_EQ(swipe.SwipeDelta(), c.delta);
      } else {
        EXPECT_EQ(swipe.SwipeDelta(), ff::Vec2{}) << "zero in the very frame of the detection";
      }
      // Held there: nothing more until the next press.
      w.idle(3);
      EXPECT_EQ(reported(swipe), Dir::None);
    }
  }
}

TEST(Swipe, APressWithoutMovementOrNoPointerAtAllReportsNothing) {
  ControllersWorld w;
  w.load(kScene);
  auto& swipe = w.get<Swipe>("Detector");
  for (int i = 0; i < 3; ++i) {
    w.idle();
    EXPECT_EQ(swipe.SwipeDelta(), ff::Vec2{});
  }
  w.mouse_down({300, 300});
  w.mouse_up({300, 300});
  EXPECT_EQ(reported(swipe), Dir::None);
  // After the release, moving the (unpressed) mouse far reports nothing.
  w.mouse_move({700, 300});
  EXPECT_EQ(reported(swipe), Dir::None);
  EXPECT_EQ(swipe.SwipeDelta(), ff::Vec2{});
}

TEST(Swipe, WhileATouchIsPresentTheMouseIsNotMeasured) {
  ControllersWorld w;
  w.load(kScene);
  auto& swipe = w.get<Swipe>("Detector");
  w.touch(0, ff::TouchPhase::Began, {300, 300});
  // The mouse ends 400 pixels from the finger's press, so measuring it would give Right.
  w.mouse_move({700, 300});
  EXPECT_EQ(reported(swipe), Dir::None);
  EXPECT_EQ(swipe.SwipeDelta(), ff::Vec2{});  // the still finger, not the mouse
}

TEST(SwipeTest, ThreeRightsAndOneUpStepToThreeZeroOne) {
  ControllersWorld w;
  w.load(kScene);
  // Each step needs its own press, since one press yields at most one swipe.
  auto drag = [&w](ff::Vec2 delta) {
    w.mouse_down({300, 300});
    w.mouse_move(ff::Vec2{300, 300} + delta);
    w.mouse_up(ff::Vec2{300, 300} + delta);
  };
  for (int i = 0; i < 3; ++i) drag({200, 0});
  drag({0, 200});
  drag({50, 50});  // too short: no step
  // Steps count from zero, not from the player's place: three rights give x = 3 and one up gives z
  // = 1.
  EXPECT_EQ(w.get<SwipeTest>("Steps").desired_position(), (ff::Vec3{3, 0, 1}));
  EXPECT_EQ(w.object("Player").transform().position(), (ff::Vec3{5, 0, 5})) << "the player is never moved";
}

}  // namespace
}  // namespace game::test
