// Window input into the game's raw input events (platform/input/input.h).
//
// Desktop platform: the mouse is the desktop pointer (buttons 0 primary, 1 secondary, 2
// middle; movement also feeds "Mouse X"/"Mouse Y"), keys go by their lower-case names.
// Phone platform: SDL touch events become touches (fingers numbered 0..9 in the order they
// came down), and the mouse's primary button acts as touch 0 so the touch paths can be tried
// on a desktop; the mouse is then never also a mouse.
//
// Pitfalls:
//  - SDL makes mouse events out of touches (and touches out of the mouse) by itself; those
//    copies are skipped, so one finger never counts twice.
//  - Window pixels count from the top-left, the game's from the bottom-left: y is flipped
//    against the current window height.
//  - The pointer arriving in the window (at start, or coming back in from outside) is not a
//    movement of the mouse: that first move is sent with "Mouse X"/"Mouse Y" values that
//    cancel the jump, so a mouse-look camera does not spin when the window opens.
//  - A key's release goes to the game only if its press did (the inspector may have taken
//    the press).
//  - Keys the game has no name for are skipped here rather than left for the input service to
//    warn about on every press.
#pragma once
#include <SDL.h>
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>
#include "platform/input/input.h"

namespace ff::desktop {

class InputBridge {
 public:
  // The game's name of an SDL key ("a", "space", "left ctrl"), or empty when it has none.
  static std::string key_name(SDL_Keycode key);

  // The raw events that `event` stands for, given the window's size in pixels and whether the
  // game runs as a phone. Empty for events that are not game input.
  std::vector<InputEvent> translate(const SDL_Event& event, int width, int height, bool phone);

  // The pointer left the window; its next move is a jump, not a movement.
  void pointer_left() { pointer_away_ = true; }

 private:
  int finger_slot(SDL_FingerID finger, bool allocate);
  std::array<SDL_FingerID, kMaxTouches> fingers_{};
  std::array<bool, kMaxTouches> finger_used_{};
  void move_mouse(Vec2 to, std::vector<InputEvent>& out);
  bool mouse_touch_ = false;  // the mouse is down as touch 0 (phone platform)
  bool pointer_away_ = true;  // not yet seen in the window
  Vec2 mouse_;                // the last position sent (the input service starts at 0, 0)
  std::set<std::string> keys_down_;  // keys whose press the game was given
};

}  // namespace ff::desktop
