/*
 * Turns press, drag, release and tap into host input, remembering whether the pointer is down and
 * where it last was. Beside it stand a seeded number generator, a search for a pressable button
 * and a text form for points.
 */
#include "app/headless/autoplay_hand.h"

#include <cmath>
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/ui/ui_button.h"

namespace ff::app {

uint64_t Dice::next() {
  // splitmix64: tiny, well mixed, and defined bit for bit.
  uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

void Hand::press(Vec2 at) {
  // A press still held is let go first, so two presses never overlap.
  if (pressed_) release();
  input_.press(at);
  pressed_ = true;
  at_ = at;
}

void Hand::drag_to(Vec2 at) {
  if (!pressed_) return;
  if (is_phone(input_.platform()))
    input_.push(InputEvent::touch(0, TouchPhase::Moved, at));
  else
    input_.push(InputEvent::mouse_move(at));
  // Kept up to date because release() lifts the pointer at this position.
  at_ = at;
}

void Hand::release() {
  if (!pressed_) return;
  input_.release(at_);
  pressed_ = false;
}

void Hand::tap(Vec2 at) {
  release();
  input_.tap(at);
  at_ = at;
}

UIButton* control_for(Engine& engine, const std::string& routine) {
  // When several buttons carry the routine, the first in the engine's order wins.
  for (UIButton* button : engine.find_components<UIButton>())
    if (button->can_press())
      for (const UIAction& action : button->actions)
        if (action.routine == routine) return button;
  return nullptr;
}

std::string point_text(Vec2 at) {
  return "(" + std::to_string(std::lround(at.x)) + ", " + std::to_string(std::lround(at.y)) + ")";
}

}  // namespace ff::app
