/*
 * Takes one arena level from its start to the win screen. on_start settles CurrentLevel first,
 * because the unlock display and the delayed SpawnEnemies both pick their entry with it through
 * entry_for_level, which does the range check for both. Clear and next are entered from outside:
 * Clear switches the scene from play to the win screen, and next passes the result on to GameCore.
 * Clear uses its four references directly, which is why describe demands each of them at load.
 */
#include "arena/enemy_ctrl.h"

#include <string>
#include "arena/enemy_set.h"
#include "arena/shoot_ctrl.h"
#include "arena/top_down_player.h"
#include "core/game_core.h"
#include "platform/core/engine.h"
#include "platform/services/log.h"

namespace game {
namespace {

void require(const ff::ObjectRef& r, const char* field, const char* what, ff::Validation& v) {
  if (!r.is_set()) v.error(field, std::string("The level controller needs ") + what + ".");
}

}  // namespace

void EnemyCtrl::describe(ff::TypeBuilder<EnemyCtrl>& t) {
  t.field("CurrentLevel", &EnemyCtrl::CurrentLevel);
  t.field("EnemySets", &EnemyCtrl::EnemySets, {.min_length = 1, .allow_empty_entries = false});
  t.field("Unlocks", &EnemyCtrl::Unlocks);
  t.field("Unlock", &EnemyCtrl::Unlock);
  t.field("Unlock2", &EnemyCtrl::Unlock2);
  t.field("WinScreen", &EnemyCtrl::WinScreen);
  t.field("GameCanavs", &EnemyCtrl::GameCanavs);
  t.field("player", &EnemyCtrl::player);
  t.field("shootCtrl", &EnemyCtrl::shootCtrl);
  t.routine("SpawnEnemies", &EnemyCtrl::SpawnEnemies);
  t.routine("Clear", &EnemyCtrl::Clear);
  t.routine("next", &EnemyCtrl::next);
  t.validate([](const EnemyCtrl& c, ff::Validation& v) {
    ff::SceneObject& self = c.object();
    // The sets' root() is compared with this object further down, and a root has no parent, so a
    // controller placed under another object would fail that test for its sets as well.
    if (self.parent())
      v.error("", "The level controller must sit on a topmost object: enemy sets find it as the top of their "
                  "hierarchy.");
    for (size_t i = 0; i < c.EnemySets.size(); ++i) {
      const std::string place = "EnemySets/" + std::to_string(i);
      ff::SceneObject* set = c.EnemySets[i].get();
      if (!set) continue;  // the list's own rule reports empty entries
      if (!set->get_component<EnemySet>())
        v.error(place, "'" + set->path() + "' carries no EnemySet.");
      else if (&set->root() != &self)
        v.error(place, "The enemy set '" + set->path() + "' must lie below the level controller's object '" +
                           self.name() + "', or it will not find the controller when it is cleared.");
    }
    // One index reads both lists. With 10 sets and 9 unlock entries, index 9 would find a set to
    // spawn but no unlock entry.
    if (c.Unlocks.size() != c.EnemySets.size())
      v.error("Unlocks", "Unlocks has " + std::to_string(c.Unlocks.size()) + " entries and EnemySets " +
                             std::to_string(c.EnemySets.size()) + "; both need one per level (an unlock entry may be "
                             "null).");
    // Unlock and Unlock2 may stay unset while no level has a display; a single filled entry makes
    // both required, since on_start then activates them without a check.
    bool any_unlock = false;
    for (const ff::ObjectRef& u : c.Unlocks) any_unlock = any_unlock || u.is_set();
    if (any_unlock) {
      require(c.Unlock, "Unlock", "Unlock, shown with every unlock display", v);
      require(c.Unlock2, "Unlock2", "Unlock2, shown with every unlock display", v);
    }
    require(c.WinScreen, "WinScreen", "the win screen", v);
    if (const ff::SceneObject* win = c.WinScreen.get(); win && win->active_self())
      v.error("WinScreen", "The win screen must start hidden (inactive).");
    require(c.GameCanavs, "GameCanavs", "the in-play interface", v);
    if (!c.player.is_set()) v.error("player", "The level controller needs the avatar (TopDownPlayer).");
    if (!c.shootCtrl.is_set()) v.error("shootCtrl", "The level controller needs the weapon rack (ShootCtrl).");
  });
}

const ff::ObjectRef* EnemyCtrl::entry_for_level(const std::vector<ff::ObjectRef>& list, const char* list_name) const {
  // The sign is tested before the cast, because -1 as size_t would be a huge number. With 10
  // entries, indices 0 to 9 pass and 10 is reported.
  if (CurrentLevel >= 0 && static_cast<size_t>(CurrentLevel) < list.size()) return &list[static_cast<size_t>(CurrentLevel)];
  // Widening to 64 bits before adding 1 keeps the largest int32_t from overflowing. The message
  // counts levels from one, so index 4 is reported as level 5.
  ff::log().error("arena", "Level " + std::to_string(int64_t{CurrentLevel} + 1) + " has no entry in " + list_name +
                               " of '" + object().path() + "' (" + std::to_string(list.size()) + " entries).");
  return nullptr;
}

void EnemyCtrl::on_start() {
  // The game core's level 1 becomes index 0; a level of 0 there would give -1, which
  // entry_for_level turns away.
  if (GameCore::Instance) CurrentLevel = GameCore::Instance->CurrentLevel - 1;
  if (const ff::ObjectRef* unlock = entry_for_level(Unlocks, "Unlocks"))
    if (ff::SceneObject* display = unlock->get()) {
      display->set_active(true);
      Unlock->set_active(true);
      Unlock2->set_active(true);
    }
  schedule("SpawnEnemies", kSpawnDelay);
}

void EnemyCtrl::SpawnEnemies() {
  const ff::ObjectRef* set = entry_for_level(EnemySets, "EnemySets");
  if (!set) return;
  if (ff::SceneObject* o = set->get()) {
    o->set_active(true);
  } else {
    ff::log().error("arena", "The enemy set of level " + std::to_string(int64_t{CurrentLevel} + 1) + " in '" +
                                 object().path() + "' is empty; no enemy comes and the level cannot be won.");
  }
}

void EnemyCtrl::Clear() {
  player->CanMove = false;
  shootCtrl->Clear();
  GameCanavs->set_active(false);
  WinScreen->set_active(true);
}

void EnemyCtrl::next() {
  if (GameCore::Instance) GameCore::Instance->LevelComplete();
}

}  // namespace game
