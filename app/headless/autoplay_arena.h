// The autoplay player's arena half: it steers the avatar with the floating joystick as a person
// does, holding a pointer down in the stick's area and dragging it toward where the avatar
// should go. The avatar aims and fires on its own; the player's job is to let enemies come
// into range and then keep them at a distance:
//   - nothing targeted yet: hold still (or walk back toward where the avatar started), so the
//     enemies walk into the avatar's range;
//   - an enemy too close: run away from the crowd, sliding sideways round it, and pulled back
//     toward the start when far out, so the avatar circles instead of pinning itself to a wall;
//   - otherwise stand and let the gun work.
// It lets go of the stick when the avatar can no longer move (dead, or the level won).
#pragma once
#include <optional>
#include "app/headless/autoplay_hand.h"
#include "platform/math/vec.h"

namespace game {
class TopDownPlayer;
}

namespace ff::app {

class ArenaHand {
 public:
  // `side` (+1 or -1) is the way the avatar slides round enemies, chosen by the player's dice.
  explicit ArenaHand(float side) : side_(side) {}

  // One step while the arena is open; `screen` is the screen size in pixels.
  void act(Engine& engine, game::TopDownPlayer& avatar, Hand& hand, Vec2 screen, double now, double opened);

 private:
  Vec3 wanted_direction(Engine& engine, const game::TopDownPlayer& avatar);

  float side_;
  std::optional<Vec3> home_;       // where the avatar stood when the arena opened
  std::optional<Vec3> last_spot_;  // the avatar's position at the last step
  Vec3 last_push_;                 // the direction asked for at the last step
  int pinned_steps_ = 0;           // steps the avatar did not move while pushed
};

}  // namespace ff::app
