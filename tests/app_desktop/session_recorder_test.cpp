// The recorder's script reads back, through the headless script parser, as the same input at
// the same frames, with the frame delta wherever it changed.
#include <gtest/gtest.h>
#include <sstream>
#include "app/desktop/session_recorder.h"
#include "app/headless/script.h"

namespace ff::desktop {
namespace {

using app::ScriptEvent;

TEST(SessionRecorder, WhatWasPushedReadsBackAsTheSameScript) {
  std::ostringstream text;
  RecordingStart start;
  start.seed = 7;
  start.platform = Platform::Android;
  start.store_values = {{"CurrentLevel", 4}, {"odd key", -2}};
  SessionRecorder recorder(text, start);
  recorder.frame(1, 1.0f / 60, {});
  recorder.frame(2, 0.0173f, {InputEvent::mouse_move({12.345678f, 900.1f}), InputEvent::mouse_button(0, true)});
  recorder.frame(3, 0.0173f, {InputEvent::touch(2, TouchPhase::Moved, {1, 2}), InputEvent::key("left ctrl", true)});
  recorder.frame(4, 0.02f, {InputEvent::mouse_button(1, false), InputEvent::virtual_button("Fire1", true),
                            InputEvent::axis("Mouse X", -3.5f), InputEvent::screen_size(600, 800)});
  recorder.end(4);

  const app::Script script = app::parse_script(text.str(), "recorded.jsonl");
  struct Expected {
    uint64_t frame;
    std::optional<float> dt;
    size_t events;
  };
  // Frame 1: the platform; 2: dt, then move and press; 3: touch and key; 4: dt, then four events
  // (the resize is a comment only).
  const std::vector<Expected> expected = {{1, {}, 1}, {2, 0.0173f, 0}, {2, {}, 1}, {2, {}, 1}, {3, {}, 1},
                                          {3, {}, 1}, {4, 0.02f, 0},   {4, {}, 1}, {4, {}, 1}, {4, {}, 1}};
  ASSERT_EQ(script.records.size(), expected.size()) << text.str();
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(script.records[i].frame, expected[i].frame);
    EXPECT_EQ(script.records[i].dt, expected[i].dt);  // exactly the float the session ran with
    EXPECT_EQ(script.records[i].events.size(), expected[i].events);
  }
  const auto& move = std::get<app::PointerEvent>(script.records[2].events[0]);
  EXPECT_EQ(move.phase, app::PointerEvent::Phase::Move);
  EXPECT_EQ(move.position.x, 12.345678f);
  EXPECT_EQ(std::get<app::MouseButtonEvent>(script.records[3].events[0]).down, true);
  const auto& touch = std::get<app::TouchEvent>(script.records[4].events[0]);
  EXPECT_EQ(touch.id, 2);
  EXPECT_EQ(touch.phase, TouchPhase::Moved);
  EXPECT_EQ(std::get<app::KeyEvent>(script.records[5].events[0]).name, "left ctrl");
  EXPECT_EQ(std::get<app::MouseButtonEvent>(script.records[7].events[0]).button, 1);
  EXPECT_EQ(std::get<app::ButtonEvent>(script.records[8].events[0]).name, "Fire1");
  EXPECT_EQ(std::get<app::AxisEvent>(script.records[9].events[0]).value, -3.5f);
  EXPECT_NE(text.str().find("# frame 4: the window became 600x800"), std::string::npos);
  EXPECT_NE(text.str().find("replay with --frames 4\n"), std::string::npos);
  EXPECT_NE(text.str().find("--seed 7 --platform android --screen 540x960"), std::string::npos);
  EXPECT_NE(text.str().find("--set CurrentLevel=4 --set 'odd key=-2' --script FILE"), std::string::npos) << text.str();
}

}  // namespace
}  // namespace ff::desktop
