// The autoplay player's arena half: it steers the avatar with the floating joystick as a person
// does, holding a pointer down in the stick's area and dragging it toward where the avatar
// should go. The avatar aims and fires on its own; the player's job is to keep the enemies at
// a distance while the gun works:
//   - a goal: of a grid of spots on the floor (inside the walls it saw when the arena opened),
//     the one farthest from every enemy, a path past an enemy counting against it; it keeps
//     its goal unless another is clearly safer;
//   - each step, of a ring of headings, the one whose next few units stay clearest of every
//     enemy, leaning toward the goal (enemy bodies block the avatar, so running straight through
//     the crowd would pin it where the blows land);
//   - it moves while an enemy is near or the goal is far, and otherwise stands still so the
//     enemies walk into the avatar's range.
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
  // One step while the arena is open; `screen` is the screen size in pixels.
  void act(Engine& engine, game::TopDownPlayer& avatar, Hand& hand, Vec2 screen, double now, double opened);

 private:
  struct Floor {
    float min_x, max_x, min_z, max_z;
  };
  Vec3 wanted_direction(Engine& engine, const game::TopDownPlayer& avatar);

  std::optional<Floor> floor_;  // where the avatar can go: inside the walls, with a margin
  std::optional<Vec3> goal_;    // the spot it is heading for
};

}  // namespace ff::app
