// EnemySet: one level's enemies, arranged in waves. It activates one wave at a time, counts the
// wave's enemies as they die, fills the level's progress bar over all its enemies, spawns the
// next wave half a second after a wave is cleared, and one second after the last wave is
// cleared schedules Clear of the level controller (the EnemyCtrl at the top of its hierarchy).
//
// Object layout (checked at load): the set object starts inactive (the controller activates
// it); its direct children are the enemy holders, each inactive, each listed in exactly one
// wave; every wave lists at least one holder. The set's topmost ancestor carries EnemyCtrl.
//
// Pitfalls:
//  - Total is the set's child count, taken at start: a child in no wave would keep the bar
//    below 1 (refused at load for that reason; code that builds sets by hand can still do it).
//  - A wave with no live enemies never ends; an empty entry in a wave is skipped and reported
//    (tag "arena") rather than counted, so the wave can still be cleared by the others.
//  - A kill reported while no enemy of the current wave is alive (an enemy outside the waves
//    that was activated by other means) is reported and counted on the bar only; it never drives
//    Remaining below 0, which would make the level unwinnable.
#pragma once
#include <cstdint>
#include <vector>
#include "platform/core/component.h"
#include "platform/core/reflection.h"

namespace ff {
class UIImage;
}

namespace game {

class EnemySet final : public ff::Component {
 public:
  FF_COMPONENT(EnemySet)
  static void describe(ff::TypeBuilder<EnemySet>& t);

  // One wave: the enemy holders that appear together.
  struct wave {
    std::vector<ff::ObjectRef> Enemies;
    static void describe(ff::RecordBuilder<wave>& r);
  };

  static constexpr float kNextWaveDelay = 0.5f;  // seconds from a cleared wave to the next
  static constexpr float kClearDelay = 1.0f;     // seconds from the last wave cleared to the win

  // --- fields, in declared order ---
  std::vector<wave> Waves;
  int32_t curWave = 0;    // state: index of the current wave
  int32_t Remaining = 0;  // state: enemies of the current wave still alive
  ff::Ref<ff::UIImage> Progress;

  void on_start() override;  // wave 0, then Total

  // Activates every holder of wave curWave, in list order, adding each to Remaining.
  void SpawnWave();
  // One enemy of the current wave died.
  void RemoveEnemy();

  // --- reading ---
  float total() const { return Total; }
  int32_t killed() const { return Killed; }

 private:
  float Total = 0;     // the set object's child count at start
  int32_t Killed = 0;  // over all waves
};

}  // namespace game
