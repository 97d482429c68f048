// The autoplay player: plays the real game from the boot scene as a person would, through the
// host's Input events only. Every kLookEvery seconds of game time it looks at what the screen
// shows and acts:
//   forge      press a gun and an element of its family (autoplay_forge.h)
//   arena      steer the avatar with the floating joystick (autoplay_arena.h)
//   a control  bound to `next` (the win screen) or `retry` (the fail screen): let go of the
//              stick, read the screen for a moment, press it
// Its choices come from its own dice, seeded from the run's seed, so a run is repeatable:
// the same seed, store and options give the same trace.
//
//   AutoplayPlayer player(seed);
//   host.add_driver(player);
//   host.open_scene("0");
//   while (...) host.run_frame();   // AutoplayError when the game cannot be played on
//
// Pitfalls:
//  - It reads what a person sees (which items are on show, where the enemies stand, which
//    control is on screen, whether a press picked) but never calls a game routine.
//  - A scene that stays open past kVisitLimit seconds of game time without moving on (a forge
//    nobody can pick in, an arena that cannot be won or lost) is an AutoplayError, not a hang.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include "app/headless/autoplay_arena.h"
#include "app/headless/autoplay_forge.h"
#include "app/headless/autoplay_hand.h"
#include "app/headless/host.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace game {
class GameController;
class TopDownPlayer;
}  // namespace game

namespace ff::app {

class AutoplayPlayer final : public FrameDriver {
 public:
  static constexpr double kVisitLimit = 600;  // game seconds one visit of a scene may last
  static constexpr double kLookEvery = 0.05;  // game seconds between two looks at the screen

  explicit AutoplayPlayer(uint64_t seed) : dice_(seed) {}
  void before_frame(Host& host) override;

  // The pair chosen in the last forge visit ("Rifle + Heart"); empty before the first.
  const std::string& last_forge_choice() const { return last_choice_; }

 private:
  enum class Place { Other, Forge, Arena };
  void press_screen_control(Host& host, double now);

  Dice dice_;
  std::optional<Hand> hand_;
  // The visit: which component runs the scene, and when the player first saw it.
  Place place_ = Place::Other;
  Ref<game::GameController> forge_runner_;
  Ref<game::TopDownPlayer> arena_runner_;
  int visit_scene_ = -2;
  double next_look_ = 0;
  double visit_opened_ = 0;
  std::optional<ForgeHand> forge_;
  std::optional<ArenaHand> arena_;
  std::string last_choice_;
  // The win or fail screen's control: when it was first seen and how often it was pressed.
  std::string control_routine_;
  double control_seen_at_ = 0;
  double control_pressed_at_ = 0;
  int control_presses_ = 0;
};

}  // namespace ff::app
