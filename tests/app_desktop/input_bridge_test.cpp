// Window events into game input: y flips to the bottom-left origin, SDL's own copies of touches
// as mouse events (and back) are skipped, a phone uses touches and the mouse as touch 0, keys go
// by the game's names.
#include <gtest/gtest.h>
#include "app/desktop/input_bridge.h"

namespace ff::desktop {
namespace {

SDL_Event mouse_button(Uint32 type, Uint8 button, int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  e.button.button = button;
  e.button.x = x;
  e.button.y = y;
  e.button.which = which;
  return e;
}

SDL_Event mouse_motion(int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}

SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = 1;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

SDL_Event key(Uint32 type, SDL_Keycode sym) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = sym;
  return e;
}

TEST(InputBridge, DesktopMouseIsThePointerWithYFlipped) {
  InputBridge bridge;
  (void)bridge.translate(mouse_motion(100, 60), 540, 960, false);  // the pointer arrives
  auto down = bridge.translate(mouse_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 60), 540, 960, false);
  ASSERT_EQ(down.size(), 2u);
  EXPECT_EQ(down[0].kind, InputEvent::Kind::MouseMove);
  EXPECT_EQ(down[0].position, (Vec2{100, 900}));
  EXPECT_EQ(down[1].kind, InputEvent::Kind::MouseButton);
  EXPECT_EQ(down[1].id, 0);
  EXPECT_TRUE(down[1].down);
  auto right = bridge.translate(mouse_button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 1, 1), 540, 960, false);
  ASSERT_EQ(right.size(), 2u);
  EXPECT_EQ(right[1].id, 1);
  EXPECT_FALSE(right[1].down);
  // SDL's mouse copy of a touch, and touches on a desktop, are not input.
  EXPECT_TRUE(bridge.translate(mouse_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 1, SDL_TOUCH_MOUSEID), 540, 960, false).empty());
  EXPECT_TRUE(bridge.translate(finger(SDL_FINGERDOWN, 5, 0.5f, 0.5f), 540, 960, false).empty());
}

TEST(InputBridge, ThePointerArrivingIsNoMouseMovement) {
  InputBridge bridge;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "the window opens under the pointer" : "the pointer comes back in");
    auto arrive = bridge.translate(mouse_motion(300, 160), 540, 960, false);
    ASSERT_EQ(arrive.size(), 3u);
    const Vec2 before = round == 0 ? Vec2{0, 0} : Vec2{310, 795};
    EXPECT_EQ(arrive[1].name, "Mouse X");
    EXPECT_EQ(arrive[1].value, before.x - 300);
    EXPECT_EQ(arrive[2].name, "Mouse Y");
    EXPECT_EQ(arrive[2].value, before.y - 800);
    // Later moves are plain movement.
    auto move = bridge.translate(mouse_motion(310, 165), 540, 960, false);
    ASSERT_EQ(move.size(), 1u);
    EXPECT_EQ(move[0].position, (Vec2{310, 795}));
    bridge.pointer_left();
  }
}

TEST(InputBridge, PhoneFingersAreTouchesAndTheMouseIsTouchZero) {
  InputBridge bridge;
  // The mouse stands in for finger 0 while its primary button is down; movement without it
  // is nothing.
  EXPECT_TRUE(bridge.translate(mouse_motion(10, 10), 540, 960, true).empty());
  auto began = bridge.translate(mouse_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 960), 540, 960, true);
  ASSERT_EQ(began.size(), 1u);
  EXPECT_EQ(began[0].kind, InputEvent::Kind::Touch);
  EXPECT_EQ(began[0].phase, TouchPhase::Began);
  EXPECT_EQ(began[0].position, (Vec2{10, 0}));
  // A real finger meanwhile takes the next free id.
  auto f = bridge.translate(finger(SDL_FINGERDOWN, 77, 0.5f, 0.25f), 540, 960, true);
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].id, 1);
  EXPECT_EQ(f[0].position, (Vec2{270, 720}));
  auto moved = bridge.translate(mouse_motion(20, 900), 540, 960, true);
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0].phase, TouchPhase::Moved);
  EXPECT_EQ(moved[0].id, 0);
  auto up = bridge.translate(finger(SDL_FINGERUP, 77, 0.5f, 0.25f), 540, 960, true);
  ASSERT_EQ(up.size(), 1u);
  EXPECT_EQ(up[0].phase, TouchPhase::Ended);
  EXPECT_EQ(up[0].id, 1);
  // An unknown finger moving is nothing (its down was never seen).
  EXPECT_TRUE(bridge.translate(finger(SDL_FINGERMOTION, 99, 0.1f, 0.1f), 540, 960, true).empty());
  // Right and middle buttons are no touch.
  EXPECT_TRUE(bridge.translate(mouse_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 1, 1), 540, 960, true).empty());
}

TEST(InputBridge, KeysGoByTheGamesNames) {
  struct Row {
    SDL_Keycode sym;
    const char* name;
  };
  const Row rows[] = {{SDLK_a, "a"}, {SDLK_7, "7"}, {SDLK_SPACE, "space"}, {SDLK_LCTRL, "left ctrl"},
                      {SDLK_ESCAPE, "escape"}, {SDLK_RETURN, "return"}, {SDLK_F3, "f3"}, {SDLK_UP, "up"},
                      {SDLK_LSHIFT, "left shift"}, {SDLK_PAGEDOWN, "page down"}, {SDLK_AUDIOPLAY, ""}};
  InputBridge bridge;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(InputBridge::key_name(r.sym), r.name);
    auto down = bridge.translate(key(SDL_KEYDOWN, r.sym), 540, 960, false);
    auto up = bridge.translate(key(SDL_KEYUP, r.sym), 540, 960, false);
    ASSERT_EQ(down.size(), r.name[0] ? 1u : 0u);
    ASSERT_EQ(up.size(), down.size());
    if (!down.empty()) {
      EXPECT_EQ(down[0].name, r.name);
      EXPECT_TRUE(down[0].down);
      EXPECT_FALSE(up[0].down);
    }
  }
  // A release whose press the game never had is not the game's.
  EXPECT_TRUE(bridge.translate(key(SDL_KEYUP, SDLK_b), 540, 960, false).empty());
  SDL_Event repeat = key(SDL_KEYDOWN, SDLK_a);
  repeat.key.repeat = 1;
  EXPECT_TRUE(bridge.translate(repeat, 540, 960, false).empty());
}

}  // namespace
}  // namespace ff::desktop
