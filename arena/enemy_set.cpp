/*
 * Drives a level's waves by counting. Starting the set spawns wave 0, and SpawnWave activates that
 * wave's holders and raises Remaining for each. Every death calls RemoveEnemy, which moves the
 * progress bar and lowers Remaining; at zero it advances curWave and schedules either the next
 * SpawnWave or the controller's Clear. The load checks guard the counts this depends on: each
 * child of the set in exactly one wave, and no wave empty.
 */
#include "arena/enemy_set.h"

#include <set>
#include <string>
#include "arena/enemy_ctrl.h"
#include "platform/core/engine.h"
#include "platform/services/log.h"
#include "platform/ui/ui_image.h"

namespace game {
namespace {

// Builds the data path that load errors point at; the caller extends it per entry, as in
// "Waves/2/Enemies/0" for the first holder of the third wave.
std::string wave_place(size_t w) { return "Waves/" + std::to_string(w); }

}  // namespace

void EnemySet::wave::describe(ff::RecordBuilder<wave>& r) { r.field("Enemies", &wave::Enemies); }

void EnemySet::describe(ff::TypeBuilder<EnemySet>& t) {
  t.field("Waves", &EnemySet::Waves, {.min_length = 1});
  t.state("curWave", &EnemySet::curWave);
  t.state("Remaining", &EnemySet::Remaining);
  t.field("Progress", &EnemySet::Progress);
  t.state("Total", &EnemySet::Total);
  t.state("Killed", &EnemySet::Killed);
  t.routine("SpawnWave", &EnemySet::SpawnWave);
  t.validate([](const EnemySet& s, ff::Validation& v) {
    const ff::SceneObject& self = s.object();
    if (!s.Progress.is_set()) v.error("Progress", "The enemy set needs the level's progress bar image.");
    if (self.active_self())
      v.error("", "The enemy set '" + self.path() + "' must start inactive: the level controller activates it.");
    // Shared by all waves, so a holder repeated in a later wave is caught as well as one repeated
    // within a wave.
    std::set<const ff::SceneObject*> listed;
    for (size_t w = 0; w < s.Waves.size(); ++w) {
      const auto& enemies = s.Waves[w].Enemies;
      if (enemies.empty()) v.error(wave_place(w), "A wave with no enemies would never end; give it at least one.");
      for (size_t i = 0; i < enemies.size(); ++i) {
        const std::string place = wave_place(w) + "/Enemies/" + std::to_string(i);
        const ff::SceneObject* holder = enemies[i].get();
        // The order of these tests matters. The null test protects the dereferences after it, and
        // the insert comes before the active test, so a holder that is wrongly active still counts
        // as listed and is not reported again by the child loop below.
        if (!holder) {
          v.error(place, "An empty enemy entry: every entry names an enemy holder.");
        } else if (holder->parent() != &self) {
          v.error(place, "'" + holder->path() + "' is not a direct child of the set '" + self.path() + "'.");
        } else if (!listed.insert(holder).second) {
          v.error(place, "'" + holder->path() + "' is listed twice; each holder belongs to exactly one wave.");
        } else if (holder->active_self()) {
          v.error(place, "'" + holder->path() + "' must start inactive: its wave activates it.");
        }
      }
    }
    for (size_t i = 0; i < self.child_count(); ++i)
      if (!listed.count(&self.child(i)))
        v.error("Waves", "The set's child '" + self.child(i).name() +
                             "' is listed in no wave; it would count in the total and the progress bar would "
                             "never fill.");
  });
}

void EnemySet::on_start() {
  SpawnWave();
  // Must be set before the first kill arrives, because RemoveEnemy divides by it. Later changes to
  // the children do not alter it.
  Total = static_cast<float>(object().child_count());
}

void EnemySet::SpawnWave() {
  if (curWave < 0 || static_cast<size_t>(curWave) >= Waves.size()) {
    ff::log().error("arena", "The enemy set '" + object().path() + "' was asked for wave " + std::to_string(curWave) +
                                 " but has " + std::to_string(Waves.size()) + "; nothing spawned.");
    return;
  }
  for (const ff::ObjectRef& holder : Waves[static_cast<size_t>(curWave)].Enemies) {
    if (!holder) {
      ff::log().error("arena", "Wave " + std::to_string(curWave) + " of the enemy set '" + object().path() +
                                   "' has an empty enemy entry; it is skipped.");
      continue;
    }
    holder->set_active(true);
    // Counts only holders really activated: a wave of three entries with one empty adds 2, so two
    // deaths clear it.
    ++Remaining;
  }
}

// The bar covers the whole level, not the wave: with two waves of two enemies Total is 4, and the
// first kill shows 0.25, the second 0.5.
void EnemySet::RemoveEnemy() {
  ++Killed;
  Progress->set_fill(static_cast<float>(Killed) / Total);
  if (Remaining <= 0) {
    ff::log().error("arena", "The enemy set '" + object().path() +
                                 "' was told of a kill while no enemy of its current wave was alive; the waves go on "
                                 "as they were.");
    return;
  }
  // Only the death that empties the wave goes past this line, so each wave schedules its successor
  // once.
  if (--Remaining != 0) return;
  // Advanced at once, though the spawn comes after the delay: in between, curWave already names
  // the coming wave while Remaining is 0. After the last wave it equals Waves.size().
  ++curWave;
  if (static_cast<size_t>(curWave) < Waves.size()) {
    // The string must match the routine name registered in describe.
    schedule("SpawnWave", kNextWaveDelay);
    return;
  }
  if (EnemyCtrl* ctrl = object().root().get_component<EnemyCtrl>()) {
    // Scheduled on the controller rather than on this set, since Clear is the controller's
    // routine.
    engine().schedule(*ctrl, "Clear", kClearDelay);
  } else {
    ff::log().error("arena", "The enemy set '" + object().path() + "' is cleared but its topmost object '" +
                                 object().root().name() + "' has no EnemyCtrl to win the level.");
  }
}

}  // namespace game
