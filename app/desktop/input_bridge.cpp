/*
 * Translates SDL events into the game's raw input, one event at a time. Most of the work is in
 * what is remembered between calls: which finger holds which touch slot, whether the mouse stands
 * in for one, where the pointer was last and which keys the game holds. That state pairs releases
 * with presses and keeps one slot from serving two touches, so events must be passed in the order
 * they arrive.
 */
#include "app/desktop/input_bridge.h"

#include <algorithm>
#include <cctype>
#include "platform/input/key_names.h"

namespace ff::desktop {

namespace {

// The touch id the mouse uses as a finger; real fingers take the other slots first.
constexpr int32_t kMouseTouchId = 0;

int mouse_button_index(uint8_t button) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      return 0;
    case SDL_BUTTON_RIGHT:
      return 1;
    case SDL_BUTTON_MIDDLE:
      return 2;
    default:
      return -1;
  }
}

}  // namespace

// SDL's "Left Ctrl" becomes "left ctrl" and "PageUp" becomes "page up". The result is then checked
// against the game's own key table.
std::string InputBridge::key_name(SDL_Keycode key) {
  std::string name = SDL_GetKeyName(key);
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // SDL's few names that differ from the game's.
  if (name == "pageup") name = "page up";
  if (name == "pagedown") name = "page down";
  return key_index(name) >= 0 ? name : std::string();
}

// Finds the slot a finger already holds, or with `allocate` gives it the lowest free one. Returns
// -1 for an unknown finger or when all slots are taken.
int InputBridge::finger_slot(SDL_FingerID finger, bool allocate) {
  for (size_t i = 0; i < fingers_.size(); ++i)
    if (finger_used_[i] && fingers_[i] == finger) return static_cast<int>(i);
  if (!allocate) return -1;
  // Slot 0 is the mouse's while it stands in for a finger.
  for (size_t i = 0; i < fingers_.size(); ++i)
    if (!finger_used_[i] && !(i == kMouseTouchId && mouse_touch_)) {
      finger_used_[i] = true;
      fingers_[i] = finger;
      return static_cast<int>(i);
    }
  return -1;
}

void InputBridge::move_mouse(Vec2 to, std::vector<InputEvent>& out) {
  out.push_back(InputEvent::mouse_move(to));
  // With mouse_ at (0, 0) and a first move to (300, 200), the axis events carry -300 and -200, so
  // the movement sums to zero.
  if (pointer_away_) {
    // The input service turns this move into axis movement (one unit per pixel); take it back.
    out.push_back(InputEvent::axis(std::string(kAxisMouseX), mouse_.x - to.x));
    out.push_back(InputEvent::axis(std::string(kAxisMouseY), mouse_.y - to.y));
    pointer_away_ = false;
  }
  mouse_ = to;
}

std::vector<InputEvent> InputBridge::translate(const SDL_Event& e, int width, int height, bool phone) {
  std::vector<InputEvent> out;
  const auto h = static_cast<float>(height), w = static_cast<float>(width);
  switch (e.type) {
    case SDL_MOUSEMOTION: {
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      // At height 720, a window y of 100 becomes 620.
      const Vec2 p{static_cast<float>(e.motion.x), h - static_cast<float>(e.motion.y)};
      if (!phone)
        move_mouse(p, out);
      else if (mouse_touch_)
        out.push_back(InputEvent::touch(kMouseTouchId, TouchPhase::Moved, p));
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) break;
      const int button = mouse_button_index(e.button.button);
      if (button < 0) break;
      const bool down = e.type == SDL_MOUSEBUTTONDOWN;
      const Vec2 p{static_cast<float>(e.button.x), h - static_cast<float>(e.button.y)};
      // The move goes first, so the press lands where the click happened. On a phone a press is
      // ignored while a finger holds slot 0, and a release counts only if the mouse began the
      // touch.
      if (!phone) {
        move_mouse(p, out);
        out.push_back(InputEvent::mouse_button(button, down));
      } else if (button == 0 && down != mouse_touch_ && !(down && finger_used_[kMouseTouchId])) {
        mouse_touch_ = down;
        out.push_back(InputEvent::touch(kMouseTouchId, down ? TouchPhase::Began : TouchPhase::Ended, p));
      }
      break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      if (!phone || e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
      // Only a finger coming down may take a slot; motion or release of a finger without one is
      // dropped.
      const int slot = finger_slot(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
      if (slot < 0) break;
      // SDL gives finger positions as fractions of the window: (0.5, 0.25) in 1280 by 720 becomes
      // (640, 540).
      const Vec2 p{e.tfinger.x * w, (1.0f - e.tfinger.y) * h};
      const TouchPhase phase = e.type == SDL_FINGERDOWN   ? TouchPhase::Began
                               : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                        : TouchPhase::Moved;
      out.push_back(InputEvent::touch(slot, phase, p));
      // Freed only after the Ended event has used the slot number; the next finger down may then
      // take it.
      if (e.type == SDL_FINGERUP) finger_used_[static_cast<size_t>(slot)] = false;
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (e.key.repeat) break;
      std::string name = key_name(e.key.keysym.sym);
      if (name.empty()) break;
      // The set changes as it is tested: a second press of a held key inserts nothing and is
      // dropped, like a release that finds nothing to erase.
      const bool down = e.type == SDL_KEYDOWN;
      // A release is only the game's when its press was: a key pressed while the inspector
      // had the keyboard is released there too.
      if (down ? !keys_down_.insert(name).second : keys_down_.erase(name) == 0) break;
      out.push_back(InputEvent::key(std::move(name), down));
      break;
    }
    default:
      break;
  }
  return out;
}

}  // namespace ff::desktop
