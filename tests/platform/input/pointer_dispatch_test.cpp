/*
 * Builds one input snapshot at a time, runs PointerDispatch on it and checks which handlers are
 * called, with what position, and what happens to the owner's tracking flag. The routing table
 * does this row by row with a fresh Input: build() makes the snapshot, dispatch() calls recording
 * handlers, and the route, the recorded calls and the flag are compared with the row. The tests
 * after it cover a missing flag and the order in which handler and dispatcher write it.
 */
#include "platform/input/pointer_dispatch.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "platform/core/errors.h"
#include "platform/input/input.h"

namespace ff {
namespace {

using Rules = PointerRules;
using MR = PointerRules::MouseRules;
using SF = PointerRules::SameFrame;
using C = PointerCall;

// Builds one snapshot from raw events, the way the frame does.
struct Frame {
  Platform platform = Platform::Desktop;
  std::vector<InputEvent> setup;   // applied on an earlier frame (a finger already down...)
  std::vector<InputEvent> events;  // this frame
};

// Setup goes into a frame of its own, so a press there is old by frame 2 and shows as held instead
// of as a new edge. The snapshot is handed on by reference, so input must outlive its use.
const InputSnapshot& build(Input& input, const Frame& f) {
  input.set_platform(f.platform);
  input.set_warning_sink([](const std::string&) {});
  for (const auto& e : f.setup) input.push(e);
  input.begin_frame(1);
  for (const auto& e : f.events) input.push(e);
  input.begin_frame(2);
  return input.snapshot();
}

InputEvent touch(int id, TouchPhase p, Vec2 at = {10, 20}) { return InputEvent::touch(id, p, at); }
InputEvent mouse(bool down) { return InputEvent::mouse_button(0, down); }

struct Row {
  const char* name;
  Rules rules;
  Frame frame;
  bool tracking_before;
  C first, second;
  bool tracking_after;
};

TEST(PointerDispatch, RoutingTable) {
  const Rules plain{};
  const Rules tracked{MR::Tracked, SF::PressOnly, 0};
  const Rules tracked_both{MR::Tracked, SF::PressThenRelease, 0};
  const Rules plain_both{MR::PressRelease, SF::PressThenRelease, 0};
  const auto A = Platform::Android, I = Platform::IOS, W = Platform::WindowsPhone, D = Platform::Desktop;
  const Vec2 m{30, 40};
  const InputEvent at_m = InputEvent::mouse_move(m);
  // Under the tracked rules the flag decides as much as the button does. A press and release in
  // one frame, when not yet tracking, gives Down and leaves the flag true with PressOnly; with
  // PressThenRelease it gives Down, then Up, and the flag ends false. If the flag was already set,
  // the same frame gives just Up, and a press alone counts as Moved.
  const Row rows[] = {
      // Phone platforms: touch 0's phase picks the handler; the tracking flag is left alone.
      {"phone, no touch", tracked, {A, {}, {}}, true, C::None, C::None, true},
      {"phone, began", plain, {A, {}, {touch(0, TouchPhase::Began)}}, false, C::Down, C::None, false},
      {"phone, moved", plain, {I, {touch(0, TouchPhase::Began)}, {touch(0, TouchPhase::Moved)}}, false, C::Moved, C::None, false},
      {"phone, stationary", plain, {W, {touch(0, TouchPhase::Began)}, {}}, false, C::None, C::None, false},
      {"phone, ended", tracked, {A, {touch(0, TouchPhase::Began)}, {touch(0, TouchPhase::Ended)}}, true, C::Up, C::None, true},
      {"phone, canceled", plain, {I, {touch(0, TouchPhase::Began)}, {touch(0, TouchPhase::Canceled)}}, false, C::Canceled, C::None, false},
      {"phone, second finger begins", plain, {A, {touch(0, TouchPhase::Began)}, {touch(5, TouchPhase::Began)}}, false, C::None, C::None, false},
      {"phone ignores the mouse", plain, {A, {}, {at_m, mouse(true)}}, false, C::None, C::None, false},
      // Desktop, plain press/release (the forge's picking).
      {"desktop, press", plain, {D, {}, {at_m, mouse(true)}}, false, C::Down, C::None, false},
      {"desktop, release", plain, {D, {mouse(true)}, {at_m, mouse(false)}}, false, C::Up, C::None, false},
      {"desktop, held still", plain, {D, {mouse(true)}, {}}, false, C::None, C::None, false},
      {"desktop, press+release, press only", plain, {D, {}, {at_m, mouse(true), mouse(false)}}, false, C::Down, C::None, false},
      {"desktop, press+release, both", plain_both, {D, {}, {at_m, mouse(true), mouse(false)}}, false, C::Down, C::Up, false},
      {"desktop ignores touches", plain, {D, {}, {touch(0, TouchPhase::Began)}}, false, C::None, C::None, false},
      // Desktop, tracked (the drag controller and the range gun).
      {"tracked, press", tracked, {D, {}, {at_m, mouse(true)}}, false, C::Down, C::None, true},
      {"tracked, held", tracked, {D, {mouse(true)}, {at_m}}, true, C::Moved, C::None, true},
      {"tracked, held but not tracking", tracked, {D, {mouse(true)}, {}}, false, C::None, C::None, false},
      {"tracked, release", tracked, {D, {mouse(true)}, {at_m, mouse(false)}}, true, C::Up, C::None, false},
      {"tracked, press while tracking", tracked, {D, {}, {at_m, mouse(true)}}, true, C::Moved, C::None, true},
      {"tracked, press+release, press only", tracked, {D, {}, {at_m, mouse(true), mouse(false)}}, false, C::Down, C::None, true},
      {"tracked, press+release while tracking", tracked, {D, {}, {at_m, mouse(true), mouse(false)}}, true, C::Up, C::None, false},
      {"tracked, press+release, both", tracked_both, {D, {}, {at_m, mouse(true), mouse(false)}}, false, C::Down, C::Up, false},
      {"tracked, nothing", tracked, {D, {}, {}}, false, C::None, C::None, false},
  };
  for (const Row& r : rows) {
    Input input;
    const InputSnapshot& s = build(input, r.frame);
    bool tracking = r.tracking_before;
    std::vector<std::string> calls;
    auto rec = [&calls](const char* name) {
      // Each call is logged as name@x,y,z, for example down@30,40,0. The casts to int lose
      // nothing, as the table's positions are whole numbers.
      return [&calls, name](Vec3 p) { calls.push_back(std::string(name) + "@" + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)) + "," + std::to_string(int(p.z))); };
    };
    PointerHandlers h{rec("down"), rec("moved"), rec("up"), rec("canceled")};
    PointerRoute route = PointerDispatch(r.rules).dispatch(s, h, &tracking);
    EXPECT_EQ(route.first, r.first) << r.name << ": got " << pointer_call_name(route.first);
    EXPECT_EQ(route.second, r.second) << r.name << ": got " << pointer_call_name(route.second);
    EXPECT_EQ(tracking, r.tracking_after) << r.name;
    // Each comparison counts as 0 or 1, so the sum is the number of calls; a wrong count ends the
    // test before calls[0] is read.
    size_t expected_calls = (r.first != C::None) + (r.second != C::None);
    ASSERT_EQ(calls.size(), expected_calls) << r.name;
    if (!calls.empty()) {
      const bool phone = is_phone(r.frame.platform);
      // Desktop rows that expect a call move the mouse to (30, 40), and phone rows use the default
      // touch at (10, 20); z is 0 for both.
      const std::string at = phone ? "@10,20,0" : "@30,40,0";
      EXPECT_EQ(calls[0], std::string(pointer_call_name(r.first)) + at) << r.name;
    }
  }
}

TEST(PointerDispatch, TrackedRulesNeedTheOwnersFlag) {
  Input input;
  input.begin_frame(1);
  // Tracked routing depends on the flag to tell Down from Moved, so leaving it out is a contract
  // error; the plain rules do not need one.
  EXPECT_THROW(PointerDispatch({MR::Tracked}).route(input.snapshot()), ContractError);
  EXPECT_NO_THROW(PointerDispatch().route(input.snapshot()));
}

TEST(PointerDispatch, TheFlagChangesAfterTheDownHandlerRan) {
  Input input;
  input.push(mouse(true));
  input.begin_frame(1);
  bool tracking = false;
  // Starts true so that the test also fails if the handler never runs.
  bool seen_in_handler = true;
  PointerHandlers h;
  h.down = [&](Vec3) { seen_in_handler = tracking; };
  PointerDispatch({MR::Tracked}).dispatch(input.snapshot(), h, &tracking);
  EXPECT_FALSE(seen_in_handler);
  EXPECT_TRUE(tracking);
}

TEST(PointerDispatch, OnPhonesTheOwnersFlagIsLeftToItsHandlers) {
  Input input;
  input.set_platform(Platform::Android);
  input.push(touch(0, TouchPhase::Began));
  input.begin_frame(1);
  bool tracking = false;
  PointerHandlers h;
  // On desktop the dispatcher sets the flag itself after Down; on a phone it leaves it alone, so a
  // value the handler wrote must not be overwritten afterwards.
  h.down = [&](Vec3) { tracking = true; };
  PointerDispatch({MR::Tracked}).dispatch(input.snapshot(), h, &tracking);
  EXPECT_TRUE(tracking) << "the handler's own write stands";
}

}  // namespace
}  // namespace ff
