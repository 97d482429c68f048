#include "core/game_core.h"

#include <algorithm>
#include <limits>
#include "core/event_manager.h"
#include "core/scenes.h"
#include "platform/core/engine.h"
#include "platform/store/int_store.h"

namespace game {

ff::Ref<GameCore> GameCore::Instance;

void GameCore::describe(ff::TypeBuilder<GameCore>& t) {
  t.field("MaxLevel", &GameCore::MaxLevel);
  t.state("CurrentLevel", &GameCore::CurrentLevel);
  t.state("Cash", &GameCore::Cash);
  t.routine("LoadForgeScene", &GameCore::LoadForgeScene);
  t.routine("LoadShootScene", &GameCore::LoadShootScene);
  t.routine("LevelComplete", &GameCore::LevelComplete);
  t.routine("Failed", &GameCore::Failed);
  t.validate([](const GameCore& c, ff::Validation& v) {
    if (c.MaxLevel < 1)
      v.error("MaxLevel", "MaxLevel is " + std::to_string(c.MaxLevel) +
                              "; the first pass needs at least one level.");
  });
}

void GameCore::on_create() {
  if (Instance) {
    // A game core already runs the game; this one must leave no trace.
    object().destroy();
    return;
  }
  Instance = this;
  object().keep_across_scenes();

  ff::IntStore& store = engine().store();
  CurrentLevel = store.read(kCurrentLevelKey, 1);
  Cash = store.read(kCashKey, 0);
  // The boot scene stays on screen for this one second.
  schedule("LoadForgeScene", 1.0f);
}

void GameCore::LoadForgeScene() {
  const int32_t loop = engine().store().read(kLoopKey, 0);
  EventManager::Instance->LevelStart(loop);
  engine().open_scene(kForgeScene);
}

void GameCore::LoadShootScene() { engine().open_scene(kArenaScene); }

void GameCore::LevelComplete() {
  ff::IntStore& store = engine().store();
  // Reported before anything moves: the level just won, the cash before the reward and the
  // loop flag as it was before this win.
  EventManager::Instance->LevelCompleted(store.read(kLoopKey, 0));

  // Widened: a win at the largest level is past MaxLevel instead of wrapping to a negative one.
  const int64_t after_win = int64_t{CurrentLevel} + 1;
  const bool past_last_level = after_win > MaxLevel;
  const int32_t next_level = past_last_level
                                 ? engine().random().range_int(kLoopDrawLow, kLoopDrawHigh)
                                 : static_cast<int32_t>(after_win);
  // Cash stops at the largest storable value rather than wrapping negative.
  const int32_t next_cash = static_cast<int32_t>(
      std::min<int64_t>(int64_t{Cash} + kLevelReward, std::numeric_limits<int32_t>::max()));

  // The fields change only once every write has landed: a failed write throws and leaves the
  // level and cash as they were, never ahead of what the next launch will read.
  if (past_last_level) store.write(kLoopKey, 1);
  store.write(kCurrentLevelKey, next_level);
  store.write(kCashKey, next_cash);
  CurrentLevel = next_level;
  Cash = next_cash;

  LoadForgeScene();
}

void GameCore::Failed() {
  EventManager::Instance->LevelFailed();
  LoadShootScene();
}

}  // namespace game
