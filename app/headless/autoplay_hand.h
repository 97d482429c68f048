// What every part of the autoplay player shares: its own dice, its failure, and a hand that
// works the screen the way a person does, through the host's Input events only (a press, a
// drag, a release, a tap at a screen point), never by calling game code.
//
// Pitfalls:
//  - The dice are the player's own, seeded from the run's seed but apart from the engine's
//    generator, so the player's choices never shift the game's own draws.
//  - The hand holds one pointer at a time (touch 0 on a phone, the primary mouse button
//    elsewhere): a tap while it holds the joystick would be a second pointer a mouse does not
//    have, so callers let go first.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include "platform/math/vec.h"

namespace ff {
class Engine;
class Input;
class UIButton;
}  // namespace ff

namespace ff::app {

// The player met a game it cannot go on with (nothing to press, a press that did nothing, a
// level that does not end); what() says what and where.
class AutoplayError : public std::runtime_error {
 public:
  explicit AutoplayError(const std::string& what) : std::runtime_error("autoplay: " + what) {}
};

// A small generator with the same sequence on every machine and standard library.
class Dice {
 public:
  explicit Dice(uint64_t seed) : state_(seed ^ 0x6a09e667f3bcc909ull) {}
  uint64_t next();
  // A whole number in [0, n); n > 0.
  uint32_t below(uint32_t n) { return static_cast<uint32_t>(next() % n); }

 private:
  uint64_t state_;
};

class Hand {
 public:
  explicit Hand(Input& input) : input_(input) {}
  void press(Vec2 at);
  void drag_to(Vec2 at);  // only while pressed
  void release();         // where the pointer is; nothing when not pressed
  void tap(Vec2 at);      // down on the next frame, up on the one after (not while pressed)
  bool pressed() const { return pressed_; }
  Vec2 position() const { return at_; }

 private:
  Input& input_;
  bool pressed_ = false;
  Vec2 at_;
};

// The control a person would press for `routine` ("next", "retry"): a shown, pressable UIButton
// with an action bound to that routine; null when there is none on screen.
UIButton* control_for(Engine& engine, const std::string& routine);

// "(270, 412)": a screen point for the player's log lines.
std::string point_text(Vec2 at);

}  // namespace ff::app
