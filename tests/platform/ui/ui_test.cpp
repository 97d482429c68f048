/*
 * Drives UI controls through a headless engine and checks what they leave behind: routine call
 * counts, rectangles, drawn size and colour, log lines and load problems. Most press tests share a
 * fixture whose scene binds two overlapping buttons to a counting component, so a pointer event
 * travels from the input queue through a frame to a button, its action and a counter. Input is
 * queued first and takes effect when frames run, so checks follow a frame. The image, world bar
 * and load tests build their own engines and scenes instead.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <limits>
#include "platform/core/errors.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_module.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui/ui_text.h"
#include "platform/ui/world_bar.h"
#include "tests/support/log_capture.h"
#include "tests/support/modules_fixture.h"

namespace ff {
namespace {

// Stands in for game code at the far end of a button's action: a bound routine only counts its
// calls, so a test can tell one press from none or two.
class Level final : public Component {
 public:
  FF_COMPONENT(Level)
  static void describe(TypeBuilder<Level>& t) {
    // The string is the name that a scene's "routine" entry has to match; the load test below
    // shows that an unregistered name is reported as a problem.
    t.routine("next", &Level::next);
    t.routine("retry", &Level::retry);
  }
  void next() { ++nexts; }
  void retry() { ++retries; }
  int nexts = 0, retries = 0;
};

// A win screen filling the 1000 x 500 screen, with a "next" control in its middle
// (400..600 x 200..300) and, above it in the stacking order, a small "retry" control.
constexpr const char* kScreen = R"({"objects": [
  {"name": "Level", "components": [{"type": "Level"}]},
  {"name": "WinScreen", "components": [{"type": "UIRect", "anchor_min": [0, 0], "anchor_max": [1, 1], "offset_min": [0, 0], "offset_max": [0, 0]}],
   "children": [
     {"name": "Next", "components": [
       {"type": "UIRect", "offset_min": [-100, -50], "offset_max": [100, 50]},
       {"type": "UIImage", "color": [0.2, 0.8, 0.2, 1]},
       {"type": "UIButton", "actions": [{"target": "Level", "component": "Level", "routine": "next"}]}]},
     {"name": "Retry", "components": [
       {"type": "UIRect", "anchor_min": [0.5, 0.5], "anchor_max": [0.5, 0.5], "offset_min": [50, 0], "offset_max": [150, 100], "order": 1},
       {"type": "UIButton", "actions": [{"target": "Level", "component": "Level", "routine": "retry"}]}]}]}]})";

class UITest : public ::testing::Test {
 protected:
  // The order matters. The component type is registered before the scene that names it is loaded,
  // the screen size is queued before the frame that takes it in, and the pointers are looked up
  // only once the objects exist.
  UITest() {
    t.engine.registry().add<Level>();
    t.input().push(InputEvent::screen_size(1000, 500));
    t.load_scene(kScreen);
    t.run_frames(1);
    level = t.engine.find("Level")->get_component<Level>();
    next = t.engine.find("WinScreen/Next")->get_component<UIButton>();
  }
  // Press and release are split over two frames, so the control has to remember the press from one
  // frame to the next. Two positions let a test start or end the gesture outside the control.
  void click(Vec2 down, Vec2 up) {
    t.input().push(InputEvent::mouse_move(down));
    t.input().push(InputEvent::mouse_button(0, true));
    t.run_frames(1);
    t.input().push(InputEvent::mouse_move(up));
    t.input().push(InputEvent::mouse_button(0, false));
    t.run_frames(1);
  }
  test::ModulesEngine t;
  // Both pointers are borrowed from the scene that the engine holds. A test that destroys the
  // object must not read the pointer afterwards, which is why the test of a missing target checks
  // the log and not the counter.
  Level* level = nullptr;
  UIButton* next = nullptr;
};

TEST_F(UITest, RectanglesAreAnchoredToTheirParentOrTheScreen) {
  const UIRect* r = next->object().get_component<UIRect>();
  // Next gives no anchors and is placed around its parent's middle: (500, 250) with offsets of
  // -100..100 and -50..50 gives 400..600 by 200..300.
  EXPECT_EQ(r->screen_rect(), (ScreenRect{{400, 200}, {600, 300}}));
  t.input().push(InputEvent::screen_size(2000, 1000));
  t.run_frames(1);
  // Doubling the screen moves the middle to (1000, 500), while the size stays 200 by 100 because
  // the offsets are in pixels and do not scale.
  EXPECT_EQ(r->screen_rect(), (ScreenRect{{900, 450}, {1100, 550}}));
}

TEST_F(UITest, APressAndReleaseInsideCallsTheBoundRoutine) {
  click({500, 250}, {510, 240});
  EXPECT_EQ(level->nexts, 1);
  EXPECT_EQ(next->press_count(), 1);
  click({500, 250}, {900, 450});  // released outside
  click({100, 100}, {500, 250});  // pressed outside
  EXPECT_EQ(level->nexts, 1);
  // Press and release within one frame.
  t.input().push(InputEvent::mouse_move({450, 220}));
  t.input().push(InputEvent::mouse_button(0, true));
  t.input().push(InputEvent::mouse_button(0, false));
  t.run_frames(1);
  EXPECT_EQ(level->nexts, 2);
}

TEST_F(UITest, TouchesPressControlsAndACancelPressesNothing) {
  t.input().push(InputEvent::touch(3, TouchPhase::Began, {500, 250}));
  t.run_frames(1);
  t.input().push(InputEvent::touch(3, TouchPhase::Ended, {500, 250}));
  t.run_frames(1);
  EXPECT_EQ(level->nexts, 1);
  // A fresh touch id begins on the same spot, so only the final phase differs from the touch that
  // pressed.
  t.input().push(InputEvent::touch(4, TouchPhase::Began, {500, 250}));
  t.run_frames(1);
  t.input().push(InputEvent::touch(4, TouchPhase::Canceled, {500, 250}));
  t.run_frames(1);
  EXPECT_EQ(level->nexts, 1);
}

TEST_F(UITest, TheTopmostControlTakesThePress) {
  // Retry covers 550..650 by 250..350, so it overlaps Next in 550..600 by 250..300, where this
  // point lies. Retry has no image, so its rectangle alone is enough to catch the press.
  click({560, 280}, {560, 280});  // inside both: Retry is stacked above Next
  EXPECT_EQ(level->retries, 1);
  EXPECT_EQ(level->nexts, 0);
  EXPECT_EQ(t.ui_module->control_at({560, 280}), t.engine.find("WinScreen/Retry")->get_component<UIButton>());
}

TEST_F(UITest, HiddenDisabledOrBlockedControlsCannotBePressed) {
  // Deactivating the parent is enough to block the child, for pointer input and for a direct
  // press() alike.
  t.engine.find("WinScreen")->set_active(false);
  click({500, 250}, {500, 250});
  EXPECT_FALSE(next->press());
  t.engine.find("WinScreen")->set_active(true);
  // The parent is active again by now, so this flag is the only thing that can block the click.
  next->interactable = false;
  click({500, 250}, {500, 250});
  EXPECT_EQ(level->nexts, 0);
  next->interactable = true;
  // Hidden between the press and the release: no press.
  t.input().push(InputEvent::mouse_move({500, 250}));
  t.input().push(InputEvent::mouse_button(0, true));
  t.run_frames(1);
  // The press was already taken in by the previous frame; disabling here means the release arrives
  // at a control that is off. Enabling it again afterwards must not complete the old press.
  next->set_enabled(false);
  t.input().push(InputEvent::mouse_button(0, false));
  t.run_frames(1);
  next->set_enabled(true);
  EXPECT_EQ(level->nexts, 0);
  EXPECT_TRUE(next->press());
  EXPECT_EQ(level->nexts, 1);
}

TEST_F(UITest, TheHeadlessTapAtARectanglesCentrePressesIt) {
  // The centre is (500, 250), left of Retry's edge at x 550, so the tap can reach only Next.
  Vec2 centre = next->object().get_component<UIRect>()->screen_rect().center();
  t.input().tap(centre);
  t.run_frames(2);
  EXPECT_EQ(level->nexts, 1);
  t.input().set_platform(Platform::Android);
  t.input().tap(centre);
  t.run_frames(2);
  EXPECT_EQ(level->nexts, 2);
}

TEST_F(UITest, AnActionWhoseTargetIsGoneIsReportedAndSkipped) {
  test::LogCapture log;
  t.engine.find("Level")->destroy();
  t.run_frames(1);
  // The press itself still counts as done; only the action with the missing target is dropped, and
  // the error line is the sign of it.
  EXPECT_TRUE(next->press());
  EXPECT_TRUE(log.has(LogLevel::Error, "its target object is gone"));
}

TEST(UIImage, FillIsClampedToZeroOne) {
  test::ModulesEngine t;
  SceneObject& o = t.engine.create_object("Bar");
  o.add_component<UIRect>();
  UIImage& img = o.add_component<UIImage>();
  struct Case {
    // NaN needs its own row: it compares false with both bounds, so a plain clamp would let it
    // through.
    float in, out;
  } cases[] = {{0.25f, 0.25f}, {1.5f, 1}, {-0.2f, 0}, {0, 0}, {1, 1},
               {std::numeric_limits<float>::infinity(), 1}, {-std::numeric_limits<float>::infinity(), 0},
               {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const Case& c : cases) {
    img.set_fill(c.in);
    EXPECT_EQ(img.fill(), c.out) << c.in;
  }
  img.set_fill(0.25f);
  ScreenRect r{{0, 0}, {200, 40}};
  // A quarter of the 200 width is 50, kept at the left edge by the default direction.
  EXPECT_EQ(img.filled_rect(r), (ScreenRect{{0, 0}, {50, 40}}));
  img.fill_direction = FillDirection::TopToBottom;
  // Screen y grows upwards, so filling from the top keeps the upper edge at 40 and takes a quarter
  // of the height, 10, down to 30.
  EXPECT_EQ(img.filled_rect(r), (ScreenRect{{0, 30}, {200, 40}}));
}

// A world bar's drawn width and colour follow its image from its creation on, frame after
// frame, including back to a value it showed before.
TEST(WorldBar, TheDrawnBarFollowsTheImagesFillAndColour) {
  test::ModulesEngine t;
  SceneObject& o = t.load_scene(R"({"objects": [{"name": "Bar", "draw": {"shape": "box"},
      "components": [{"type": "UIImage", "color": [1, 0, 0, 1]}, {"type": "WorldBar", "width": 2}]}]})");
  UIImage& image = *o.get_component<UIImage>();
  // No frame has been run by the test yet, so the size must already be right after loading.
  EXPECT_FLOAT_EQ(o.drawable().size.x, 2) << "full at creation";
  EXPECT_EQ(o.drawable().color, (Color{1, 0, 0, 1}));
  image.set_fill(0.25f);
  t.run_frames(1);
  // Width 2 times fill 0.25.
  EXPECT_FLOAT_EQ(o.drawable().size.x, 0.5f);
  image.set_color({0, 1, 0, 1});
  t.run_frames(2);
  EXPECT_EQ(o.drawable().color, (Color{0, 1, 0, 1}));
  EXPECT_FLOAT_EQ(o.drawable().size.x, 0.5f);
  image.set_fill(1);
  image.set_color({1, 0, 0, 1});
  t.run_frames(1);
  EXPECT_FLOAT_EQ(o.drawable().size.x, 2);
  EXPECT_EQ(o.drawable().color, (Color{1, 0, 0, 1}));
}

// A bar rests between changes; each way of changing what it shows brings it back at the next
// late frame, however long it rested, and a bar that was off comes back showing the latest.
TEST(WorldBar, ARestingBarFollowsEveryChangeAtTheNextLateFrame) {
  test::ModulesEngine t;
  SceneObject& o = t.load_scene(R"({"objects": [{"name": "Bar", "draw": {"shape": "box"},
      "components": [{"type": "UIImage"}, {"type": "WorldBar", "width": 2}]}]})");
  UIImage& image = *o.get_component<UIImage>();
  WorldBar& bar = *o.get_component<WorldBar>();
  // The rows build on each other and must stay in this order. Drawn width is bar width times fill:
  // 2 * 0.5 = 1, then 4 * 0.5 = 2, then 4 * 0.25 = 1, which the last row keeps while only the
  // colour changes.
  struct Case {
    const char* change;
    std::function<void()> make;
    float width;
    Color color;
  } cases[] = {
      {"set_fill", [&] { image.set_fill(0.5f); }, 1, {1, 1, 1, 1}},
      {"set_color", [&] { image.set_color({0, 0, 1, 1}); }, 1, {0, 0, 1, 1}},
      {"set_width", [&] { bar.set_width(4); }, 2, {0, 0, 1, 1}},
      {"fill while the bar is disabled", [&] { bar.set_enabled(false); image.set_fill(0.25f); t.run_frames(2); bar.set_enabled(true); }, 1, {0, 0, 1, 1}},
      {"colour while the object is inactive", [&] { o.set_active(false); image.set_color({1, 0, 0, 1}); t.run_frames(2); o.set_active(true); }, 1, {1, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    t.run_frames(5);  // resting
    c.make();
    t.run_frames(1);
    EXPECT_FLOAT_EQ(o.drawable().size.x, c.width);
    EXPECT_EQ(o.drawable().color, c.color);
  }
}

TEST(UIData, BindingsAndPlacesAreCheckedAtLoad) {
  test::ModulesEngine t;
  // Without this the Level object in each scene would be of an unknown type, and the expected
  // single problem would not stand alone.
  t.engine.registry().add<Level>();
  struct Case {
    const char* components;
    const char* message;
  } cases[] = {
      {R"([{"type": "UIRect"}, {"type": "UIButton", "actions": [{"target": "Level", "component": "Level", "routine": "nope"}]}])", "no routine \"nope\""},
      {R"([{"type": "UIRect"}, {"type": "UIButton", "actions": [{"target": "Level", "component": "Enemy", "routine": "next"}]}])", "no component \"Enemy\""},
      {R"([{"type": "UIRect"}, {"type": "UIButton", "actions": [{"component": "Level", "routine": "next"}]}])", "names no object"},
      {R"([{"type": "UIButton"}])", "needs a UIRect"},
      {R"([{"type": "UIRect"}, {"type": "UIImage", "fill": 1.5}])", "fill fraction"},
      {R"([{"type": "UIText", "font_size": 12}])", "needs a UIRect"},
      {R"([{"type": "UIRect", "anchor_min": [-1, 0]}])", "Anchors"},
  };
  for (const Case& c : cases) {
    std::string scene = std::string(R"({"objects": [{"name": "Level", "components": [{"type": "Level"}]}, {"name": "C", "components": )") +
                        c.components + "}]}";
    auto problems = t.problems_of(scene);
    // Exactly one problem is required, so a mistake must not set off follow-up reports. The
    // assertion also stops the test before problems[0] is read from an empty list.
    ASSERT_EQ(problems.size(), 1u) << c.message;
    EXPECT_NE(problems[0].message.find(c.message), std::string::npos) << problems[0].to_string();
  }
  // The counterpart to the bad rows: the scene used by the press tests must load without
  // complaint.
  EXPECT_TRUE(t.problems_of(kScreen).empty());
}

TEST(UIModuleOrder, TheUIModuleNeedsTheInputModuleFirst) {
  test::TestEngine t;
  // The wrong order fails at installation with an exception, before any scene is loaded.
  EXPECT_THROW(install_ui(t.engine), ContractError);
}

}  // namespace
}  // namespace ff
