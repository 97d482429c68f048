// The autoplay player's forge half: like a person, it looks at the guns and elements on show,
// chooses one gun and one element of its family (which pair, and which of the two it touches
// first, by its dice), and presses each at its screen position. The forge does the rest.
//
// A press that picks nothing (the forge's pick count did not move) is tried again a few times,
// then reported: a forge the player cannot pick in is a broken forge, not something to wait out.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "app/headless/autoplay_hand.h"
#include "platform/core/ref.h"

namespace game {
class GameController;
}

namespace ff::app {

class ForgeHand {
 public:
  // One step while the forge scene is open; `opened` is the game time it opened at.
  void act(Engine& engine, game::GameController& forge, Hand& hand, Dice& dice, double now, double opened);

  // "Rifle + Heart": the pair chosen in this visit; empty before the choice.
  const std::string& choice() const { return choice_; }

 private:
  void press(Engine& engine, const SceneObject& item, Hand& hand);

  std::vector<ObjectRef> order_;  // the two items, in the order they are pressed
  size_t next_ = 0;               // index in order_ of the item being picked
  int32_t picks_before_ = 0;      // the forge's pick count before the last press
  int attempts_ = 0;              // presses of the current item
  double check_at_ = 0;           // game time to see whether the last press picked
  std::string choice_;
};

}  // namespace ff::app
