// EnemyCtrl: the arena's level controller, one per arena scene. It takes the level from the
// game core (CurrentLevel - 1, a zero-based index; the designer's CurrentLevel only without a
// game core), shows that level's unlock display with Unlock and Unlock2 if it has one, and two
// seconds after the arena opens activates the level's enemy set. When the set reports that it
// is cleared (Clear, scheduled by the set), it freezes the avatar, stops the gun, hides the
// in-play interface and shows the win screen; the win screen's control calls `next`, which
// hands the completion to the game core.
//
// Scene set-up (what the designer fills; checked at load):
//   EnemySets   one inactive EnemySet object per level, index = level - 1, each below this
//               object (the controller sits on the topmost object, which has no parent)
//   Unlocks     one entry per level, as long as EnemySets; an entry may be empty (no display)
//   Unlock, Unlock2  shown with any unlock entry
//   WinScreen   inactive; its control is bound to EnemyCtrl.next
//   GameCanavs  the in-play interface
//   player, shootCtrl  the avatar and the weapon rack
// The level is a direct index: the loop levels (5 to 10) use the same entries as the first
// pass, so both lists need an entry for every level up to the game core's MaxLevel.
//
// Pitfalls:
//  - A level outside Unlocks shows no unlock display; outside EnemySets, or on an entry that
//    is empty or gone, no enemy comes. Each is reported (log error, tag "arena") and changes
//    nothing else: the arena stays playable (the avatar can still lose and retry) but such a
//    level cannot be won.
//  - `next` without a game core (the arena opened on its own) does nothing.
#pragma once
#include <cstdint>
#include <vector>
#include "platform/core/component.h"
#include "platform/core/reflection.h"

namespace game {

class ShootCtrl;
class TopDownPlayer;

class EnemyCtrl final : public ff::Component {
 public:
  FF_COMPONENT(EnemyCtrl)
  static void describe(ff::TypeBuilder<EnemyCtrl>& t);

  static constexpr float kSpawnDelay = 2.0f;  // seconds from the arena opening to the first wave

  // --- fields, in declared order (CurrentLevel is private below) ---
  std::vector<ff::ObjectRef> EnemySets;  // index = level - 1
  std::vector<ff::ObjectRef> Unlocks;    // index = level - 1; entries may be empty
  ff::ObjectRef Unlock;
  ff::ObjectRef Unlock2;
  ff::ObjectRef WinScreen;
  ff::ObjectRef GameCanavs;
  ff::Ref<TopDownPlayer> player;
  ff::Ref<ShootCtrl> shootCtrl;

  void on_start() override;  // level choice, unlock display, "SpawnEnemies" in 2 s

  void SpawnEnemies();  // activates EnemySets[CurrentLevel]
  void Clear();         // the level is won
  void next();          // the win screen's control: LevelComplete of the game core, if any

  // --- reading ---
  int32_t current_level() const { return CurrentLevel; }
  void set_current_level(int32_t level) { CurrentLevel = level; }  // the designer's value, before start

 private:
  // The entry of `list` for the current level, or null (reported) when the level is outside it.
  const ff::ObjectRef* entry_for_level(const std::vector<ff::ObjectRef>& list, const char* list_name) const;

  int32_t CurrentLevel = 0;  // zero-based level index
};

}  // namespace game
