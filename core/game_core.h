// The game core: the one component that lives for the whole run. It restores the player's
// level and cash from the integer store when the boot scene creates it, opens the forge one
// second later, and from then on moves the player between the forge and the arena, advances
// the level on a win and tells the progression relay (EventManager) about every start,
// completion and failure.
//
// Rules worth knowing before touching it:
//  - The first game core wins. A later one destroys its own object in on_create and changes
//    nothing: not Instance, not the store, not the scene flow.
//  - Instance is tested with the engine's existence test; a game core whose object is gone
//    counts as absent. Forge and arena code must treat it as optional.
//  - CurrentLevel and Cash reach the store only when a level is completed, so closing the app
//    mid-level resumes that level in the forge.
//  - "Loop" moves from 0 to 1 the first time a win passes MaxLevel and never goes back.
//  - The relay is used without a test: it lives on the boot object beside the game core.
#pragma once
#include <cstdint>
#include <string_view>
#include "platform/core/component.h"
#include "platform/core/reflection.h"

namespace game {

// Keys of the integer store that the game core owns.
inline constexpr std::string_view kCurrentLevelKey = "CurrentLevel";
inline constexpr std::string_view kCashKey = "Cash";
inline constexpr std::string_view kLoopKey = "Loop";

class GameCore final : public ff::Component {
 public:
  FF_COMPONENT(GameCore)
  static void describe(ff::TypeBuilder<GameCore>& t);

  // The live game core; empty until the boot scene's game core is created, never cleared.
  static ff::Ref<GameCore> Instance;

  // Cash added for each completed level.
  static constexpr int32_t kLevelReward = 10000;
  // Where the next pass starts once a win takes the level past MaxLevel: [5, 11), 11 excluded.
  // Fixed; it does not follow MaxLevel.
  static constexpr int32_t kLoopDrawLow = 5;
  static constexpr int32_t kLoopDrawHigh = 11;

  int32_t CurrentLevel = 0;  // the level being played, from 1; changed only by LevelComplete
  int32_t Cash = 0;          // the score of every progression event

  void on_create() override;

  void LoadForgeScene();  // reports the level start, then opens the forge
  void LoadShootScene();  // opens the arena
  void LevelComplete();   // reports, advances level and cash, stores them, opens the forge
  void Failed();          // reports the failure and reopens the arena; nothing is stored

  int32_t max_level() const { return MaxLevel; }

 private:
  int32_t MaxLevel = 10;  // designer-set: the last level of the first pass
};

}  // namespace game
