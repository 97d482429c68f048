#include "arena/enemy_chase.h"

#include "arena/enemy_health.h"
#include "platform/core/engine.h"
#include "platform/core/transform.h"
#include "platform/math/level_chase.h"

namespace game {

EnemyChase& EnemyChase::of(ff::Engine& engine) { return engine.class_wide<EnemyChase>(); }

void EnemyChase::joined(uint32_t slot) {
  if (ahead_.size() <= slot) ahead_.resize(slot + 1);
  ahead_[slot] = {};
}

void EnemyChase::left(uint32_t slot) { ahead_[slot] = {}; }

// The enemy's two halves of the chase live here, beside the one loop that calls them, and are
// built into it (no call, no saving of registers, per enemy).
[[gnu::always_inline]] inline ff::Transform* EnemyHealth::chase_input(float dt, ChaseGoal& goal, ff::LevelChaseInput& in, ff::Transform::PlacementRead& read) const {
  if (!goal.looked || goal.target != target.id()) {
    goal = {target.id(), true, false, {}};
    if (const ff::SceneObject* avatar = target.get()) {
      goal.found = true;
      goal.position = avatar->transform().position();
    }
  }
  if (!goal.found) return nullptr;
  ff::SceneObject* holder = m_parent.get();
  if (!holder) holder = &*m_parent;  // reports the reference that leads nowhere
  ff::Transform& mover = holder->transform();
  read = mover.read_placement();
  in = {read.placement.position, read.placement.rotation, goal.position, Speed * dt};
  return &mover;
}

// Turn toward the avatar at the enemy's own height, walk toward it while moving. Standing
// exactly over the avatar gives no direction: the enemy then keeps the facing it had rather
// than snapping to a fixed one.
[[gnu::always_inline]] inline void EnemyHealth::apply_chase(ff::Transform& mover, const ff::Transform::PlacementRead& read, const ff::LevelChaseResult& r) const {
  if (r.turns && Moving && is_finite(r.rotation))
    mover.place_after(read, r.position, r.unit_rotation);
  else if (r.turns && Moving)
    mover.set_placement(r.position, r.rotation);  // reports the rotation that is not finite
  else if (r.turns)
    mover.set_rotation(r.rotation);
  else if (Moving)
    mover.set_position(r.position);
}

// In chunks: read where a chunk of enemies stand, turn and step them all (eight at a time), then
// set each moving object. A chunk's records stay in the nearest cache between the three.
void EnemyChase::run(ff::Engine& engine) {
  const float dt = engine.delta_time();
  const float turn = EnemyHealth::kTurnRate * dt;
  constexpr uint32_t kChunk = 64;
  constexpr uint32_t kReadAhead = 16;
  uint32_t who[kChunk];
  ff::Transform* mover[kChunk];
  ff::Transform::PlacementRead read[kChunk];
  ff::LevelChaseInput in[kChunk];
  ff::LevelChaseResult out[kChunk];
  const uint32_t n = run_size();
  for (uint32_t next = 0; next < n;) {
    EnemyHealth::ChaseGoal goal;
    uint32_t k = 0;
    for (; next < n && k < kChunk; ++next) {
      // Each member's reads miss the cache (its component's chase block, its reference's table
      // slot, its moving object's transform), and all three are known from the packed lists:
      // ask for those of a member some places ahead now.
      if (next + kReadAhead < n) {
        if (const ff::Component* a = member_at(next + kReadAhead)) __builtin_prefetch(EnemyHealth::chase_reads(*a));
        __builtin_prefetch(ahead_[next + kReadAhead].slot);
        __builtin_prefetch(ahead_[next + kReadAhead].transform);
      }
      auto* e = static_cast<EnemyHealth*>(due(next));
      if (!e) continue;
      try {
        if ((mover[k] = e->chase_input(dt, goal, in[k], read[k]))) {
          ahead_[next] = {mover[k], ff::object_table::slot_address(e->m_parent.id())};
          who[k++] = next;
        }
      } catch (...) {
        report_failure(*e, std::current_exception());
      }
    }
    ff::level_chase(in, out, k, turn);
    for (uint32_t i = 0; i < k; ++i) {
      // Setting a transform calls nothing, so every member read is still due; asked again all
      // the same, by its byte, so a step that did stop one could not step it after.
      auto* e = static_cast<EnemyHealth*>(due(who[i]));
      if (!e) continue;
      try {
        e->apply_chase(*mover[i], read[i], out[i]);
      } catch (...) {
        report_failure(*e, std::current_exception());
      }
    }
  }
}

}  // namespace game
