/*
 * Pushes raw events into an Input, closes a frame and checks the snapshot that comes out: touches,
 * mouse, keys, axes, named buttons, platform and screen size. Events take effect when begin_frame
 * builds the next snapshot, so the tests push first and then call the fixture's frame(). Each
 * frame() is a step in time, even inside an EXPECT, so adding or removing one shifts the states
 * that follow. Bad events are dropped or clamped with a warning, which the fixture collects, while
 * bad names passed to the snapshot's lookups throw ContractError.
 */
#include "platform/input/input.h"
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <string>
#include <vector>
#include "platform/core/errors.h"

namespace ff {
namespace {

class InputTest : public ::testing::Test {
 protected:
  InputTest() {
    // The sink captures this; gtest builds a new fixture for each test and does not copy it, so
    // the pointer stays good and the list starts empty.
    input.set_warning_sink([this](const std::string& w) { warnings.push_back(w); });
  }
  // Frame numbers rise by one from 1. To read the current snapshot again without moving time on,
  // the tests use input.snapshot() instead.
  const InputSnapshot& frame() {
    input.begin_frame(++frame_no);
    return input.snapshot();
  }
  Input input;
  std::vector<std::string> warnings;
  uint64_t frame_no = 0;
};

TEST_F(InputTest, TouchGoesThroughItsPhasesOneFrameEach) {
  input.push(InputEvent::touch(7, TouchPhase::Began, {10, 20}));
  const InputSnapshot& s = frame();
  ASSERT_EQ(s.touch_count(), 1u);
  EXPECT_EQ(s.touch(0).id, 7);
  EXPECT_EQ(s.touch(0).phase, TouchPhase::Began);
  // Nothing was pushed since the last frame, so a finger that is still down turns from Began to
  // Stationary.
  EXPECT_EQ(frame().touch(0).phase, TouchPhase::Stationary);
  input.push(InputEvent::touch(7, TouchPhase::Moved, {30, 40}));
  EXPECT_EQ(frame().touch(0).phase, TouchPhase::Moved);
  EXPECT_EQ(input.snapshot().touch(0).position, (Vec2{30, 40}));
  input.push(InputEvent::touch(7, TouchPhase::Ended, {31, 41}));
  EXPECT_EQ(frame().touch(0).phase, TouchPhase::Ended);
  // An ended touch stays listed for the frame that reports Ended and is gone in the next.
  EXPECT_EQ(frame().touch_count(), 0u);
  EXPECT_TRUE(warnings.empty());
}

TEST_F(InputTest, ATapWithinOneFrameIsSeenAsBeganThenEnded) {
  // Four events for one finger take three frames. The move folds into the first frame, which keeps
  // the phase Began but already has position (6, 6); Ended waits for the second frame and the new
  // Began for the third, so code that looks once per frame misses no press or release.
  input.push(InputEvent::touch(1, TouchPhase::Began, {5, 5}));
  input.push(InputEvent::touch(1, TouchPhase::Moved, {6, 6}));
  input.push(InputEvent::touch(1, TouchPhase::Ended, {7, 7}));
  input.push(InputEvent::touch(1, TouchPhase::Began, {8, 8}));  // same finger id again
  EXPECT_EQ(frame().touch(0).phase, TouchPhase::Began);
  EXPECT_EQ(input.snapshot().touch(0).position, (Vec2{6, 6}));
  EXPECT_EQ(frame().touch(0).phase, TouchPhase::Ended);
  EXPECT_EQ(frame().touch(0).phase, TouchPhase::Began);
  EXPECT_EQ(input.snapshot().touch(0).position, (Vec2{8, 8}));
  EXPECT_TRUE(warnings.empty());
}

TEST_F(InputTest, TouchZeroIsTheOldestFingerStillDown) {
  input.push(InputEvent::touch(3, TouchPhase::Began, {1, 1}));
  frame();
  input.push(InputEvent::touch(9, TouchPhase::Began, {2, 2}));
  input.push(InputEvent::touch(3, TouchPhase::Ended, {1, 1}));
  // Finger 3 ends in this frame and still counts as a touch, so the check waits for the following
  // one, where finger 9 has moved up to index 0.
  frame();
  const InputSnapshot& s = frame();
  ASSERT_EQ(s.touch_count(), 1u);
  EXPECT_EQ(s.touch(0).id, 9);
  EXPECT_THROW(s.touch(1), ContractError);
}

TEST_F(InputTest, MouseButtonDownAndUpInOneFrameSetBothEdges) {
  input.push(InputEvent::mouse_button(0, true));
  input.push(InputEvent::mouse_button(0, false));
  const InputSnapshot& s = frame();
  // The three flags read as pressed in this frame, held at its end and released in this frame. A
  // press and release together therefore give true, false, true.
  EXPECT_EQ(s.mouse(0), (ButtonState{true, false, true}));
  EXPECT_EQ(frame().mouse(0), (ButtonState{}));
  input.push(InputEvent::mouse_button(0, true));
  EXPECT_EQ(frame().mouse(0), (ButtonState{true, true, false}));
  EXPECT_EQ(frame().mouse(0), (ButtonState{false, true, false}));
  input.push(InputEvent::mouse_button(0, false));
  EXPECT_EQ(frame().mouse(0), (ButtonState{false, false, true}));
}

TEST_F(InputTest, MouseAxesAreThisFramesMovement) {
  input.push(InputEvent::mouse_move({100, 100}));
  frame();
  input.push(InputEvent::mouse_move({110, 95}));
  input.push(InputEvent::mouse_move({115, 90}));
  input.push(InputEvent::axis("Mouse X", 0.5f));
  const InputSnapshot& s = frame();
  // Movement is measured from the position of the frame before, (100, 100). The two moves add up
  // to 115 - 100 = 15 and the raw axis event adds 0.5 on top; Y gets 90 - 100 = -10.
  EXPECT_FLOAT_EQ(s.axis("Mouse X"), 15.5f);
  EXPECT_FLOAT_EQ(s.axis("Mouse Y"), -10.0f);
  EXPECT_EQ(s.mouse_position(), (Vec2{115, 90}));
  EXPECT_FLOAT_EQ(frame().axis("Mouse X"), 0.0f);
  EXPECT_THROW(input.snapshot().axis("Mouse Z"), ContractError);
}

TEST_F(InputTest, Fire1IsHeldWhileAnyOfItsSourcesIs) {
  input.push(InputEvent::mouse_button(0, true));
  EXPECT_EQ(frame().button("Fire1"), (ButtonState{true, true, false}));
  // The key goes down in the same frame as the mouse button comes up, so one source still holds
  // Fire1 and there is neither a release nor a second press.
  input.push(InputEvent::key("left ctrl", true));
  input.push(InputEvent::mouse_button(0, false));
  EXPECT_EQ(frame().button("Fire1"), (ButtonState{false, true, false}));
  input.push(InputEvent::key("left ctrl", false));
  EXPECT_EQ(frame().button("Fire1"), (ButtonState{false, false, true}));
  input.push(InputEvent::virtual_button("Fire1", true));
  input.push(InputEvent::virtual_button("Fire1", false));
  EXPECT_EQ(frame().button("Fire1"), (ButtonState{true, false, true}));
  EXPECT_THROW(input.snapshot().button("Jump"), ContractError);
}

TEST_F(InputTest, KeysByName) {
  input.push(InputEvent::key("space", true));
  EXPECT_TRUE(frame().key_down("space"));
  EXPECT_TRUE(input.snapshot().key_held("space"));
  // A known key that was not pressed reads false; a name that is not known, such as "Space" with a
  // capital, throws.
  EXPECT_FALSE(input.snapshot().key_held("a"));
  input.push(InputEvent::key("space", false));
  EXPECT_TRUE(frame().key_up("space"));
  EXPECT_THROW(input.snapshot().key_down("Space"), ContractError);
  EXPECT_THROW(input.define_button("Jump", {"spacebar"}, {}), ContractError);
}

TEST_F(InputTest, PlatformChangesWithTheNextSnapshot) {
  input.set_platform(Platform::Android);
  EXPECT_FALSE(input.snapshot().is_phone());
  EXPECT_TRUE(frame().is_phone());
  struct Case {
    Platform p;
    bool phone;
  } cases[] = {{Platform::Desktop, false}, {Platform::Android, true}, {Platform::IOS, true}, {Platform::WindowsPhone, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(is_phone(c.p), c.phone) << platform_name(c.p);
    Platform back{};
    ASSERT_TRUE(platform_from_name(platform_name(c.p), back));
    EXPECT_EQ(back, c.p);
  }
}

TEST_F(InputTest, TapUsesThePlatformsPrimaryPointer) {
  input.tap({50, 60});
  const InputSnapshot& d = frame();
  EXPECT_TRUE(d.mouse_down(0));
  EXPECT_EQ(d.mouse_position(), (Vec2{50, 60}));
  EXPECT_EQ(d.touch_count(), 0u);
  // A tap spreads its press and release over two frames; pushed as plain events in one frame they
  // would set both edges at once.
  EXPECT_TRUE(frame().mouse_up(0));

  input.set_platform(Platform::IOS);
  input.tap({70, 80});
  const InputSnapshot& p = frame();
  ASSERT_EQ(p.touch_count(), 1u);
  EXPECT_EQ(p.touch(0).phase, TouchPhase::Began);
  EXPECT_FALSE(p.mouse_down(0));
  EXPECT_EQ(frame().touch(0).phase, TouchPhase::Ended);
}

// Hostile raw input: each case must leave the snapshot sound and say why on the log.
TEST_F(InputTest, HostileEventsAreDroppedOrClampedWithAWarning) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    std::vector<InputEvent> events;
    const char* warning;  // part of the expected warning
  } cases[] = {
      {"NaN touch", {InputEvent::touch(1, TouchPhase::Began, {nan, 5})}, "non-finite"},
      {"infinite mouse", {InputEvent::mouse_move({inf, 5})}, "non-finite"},
      {"huge mouse", {InputEvent::mouse_move({1e30f, -1e30f})}, "clamped"},
      {"unknown key", {InputEvent::key("hyper", true)}, "not a key name"},
      {"unknown axis", {InputEvent::axis("Mouse Z", 1)}, "does not exist"},
      {"NaN axis", {InputEvent::axis("Mouse X", nan)}, "non-finite"},
      {"mouse button 7", {InputEvent::mouse_button(7, true)}, "does not exist"},
      {"move of a finger not down", {InputEvent::touch(42, TouchPhase::Moved, {1, 1})}, "not down"},
      {"end of a finger not down", {InputEvent::touch(42, TouchPhase::Ended, {1, 1})}, "not down"},
      {"zero screen", {InputEvent::screen_size(0, 600)}, "outside"},
      {"undefined virtual button", {InputEvent::virtual_button("Jump", true)}, "not defined"},
  };
  // All cases share one Input, so a bad event that damaged its state could also show in the cases
  // after it. Clearing the list ties the single expected warning to this case.
  for (const Case& c : cases) {
    warnings.clear();
    for (const auto& e : c.events) input.push(e);
    const InputSnapshot& s = frame();
    ASSERT_EQ(warnings.size(), 1u) << c.what;
    EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << c.what << ": " << warnings[0];
    EXPECT_EQ(s.touch_count(), 0u) << c.what;
    EXPECT_TRUE(is_finite(s.mouse_position())) << c.what;
    EXPECT_GE(s.mouse_position().x, 0) << c.what;
    EXPECT_LE(s.mouse_position().x, s.screen_size().x) << c.what;
    EXPECT_TRUE(std::isfinite(s.axis("Mouse X"))) << c.what;
    EXPECT_EQ(s.screen_width(), 1280) << c.what;
  }
}

TEST_F(InputTest, HundredsOfTouchesKeepTheFirstTenAndWarnOnce) {
  for (int i = 0; i < 300; ++i) input.push(InputEvent::touch(i, TouchPhase::Began, {1.0f * i, 1}));
  const InputSnapshot& s = frame();
  EXPECT_EQ(s.touch_count(), kMaxTouches);
  EXPECT_EQ(s.touch(9).id, 9);
  ASSERT_EQ(warnings.size(), 1u);
  // Of 300 fingers, ids 0 to 9 are kept and 290 dropped: one warning stands for the first of them
  // and the 289 more.
  EXPECT_NE(warnings[0].find("289 more"), std::string::npos) << warnings[0];
  // The dropped fingers' later events are dropped too, without touching the kept ones.
  for (int i = 0; i < 300; ++i) input.push(InputEvent::touch(i, TouchPhase::Ended, {1, 1}));
  // The ten kept fingers show their Ended phase here and so still count; the next frame is empty.
  EXPECT_EQ(frame().touch_count(), kMaxTouches);
  EXPECT_EQ(frame().touch_count(), 0u);
}

TEST_F(InputTest, AFloodOfEventsIsCappedPerFrame) {
  for (size_t i = 0; i < kMaxEventsPerFrame + 500; ++i) input.push(InputEvent::mouse_move({1, 1}));
  frame();
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("dropped"), std::string::npos);
  EXPECT_EQ(input.dropped_events(), 500u);
}

TEST_F(InputTest, AScreenResizeKeepsPositionsOnTheScreen) {
  input.push(InputEvent::mouse_move({1000, 700}));
  input.push(InputEvent::touch(1, TouchPhase::Began, {1200, 600}));
  frame();
  input.push(InputEvent::screen_size(640, 480));
  // No pointer event comes with the resize, so the stored positions themselves are pulled in:
  // (1000, 700) and (1200, 600) both end at the new corner (640, 480).
  const InputSnapshot& s = frame();
  EXPECT_EQ(s.screen_size(), (Vec2{640, 480}));
  EXPECT_EQ(s.mouse_position(), (Vec2{640, 480}));
  EXPECT_EQ(s.touch(0).position, (Vec2{640, 480}));
}

}  // namespace
}  // namespace ff
