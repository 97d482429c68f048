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
[[gnu::always_inline]] inline ff::Transform* EnemyHealth::chase_input(float dt, ChaseGoal& goal, ff::Transform::PlainParents& parents,
                                                                      ff::LevelChaseColumns& chunk, uint32_t i,
                                                                      ff::Transform::PlacementMark& mark) const {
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
  const ff::Transform::PlacementRead read = mover.read_placement(parents);
  mark = read;
  chunk.px[i] = read.placement.position.x;
  chunk.py[i] = read.placement.position.y;
  chunk.pz[i] = read.placement.position.z;
  chunk.qx[i] = read.placement.rotation.x;
  chunk.qy[i] = read.placement.rotation.y;
  chunk.qz[i] = read.placement.rotation.z;
  chunk.qw[i] = read.placement.rotation.w;
  chunk.gx[i] = goal.position.x;
  chunk.gy[i] = goal.position.y;
  chunk.gz[i] = goal.position.z;
  chunk.max_step[i] = Speed * dt;
  return &mover;
}

// Turn toward the avatar at the enemy's own height, walk toward it while moving. Standing
// exactly over the avatar gives no direction: the enemy then keeps the facing it had rather
// than snapping to a fixed one. The usual case, a turn and a step of finite numbers (the
// lanes' `settable`), sets both at once; the rest is set as the one-by-one chase sets it.
[[gnu::always_inline]] inline void EnemyHealth::apply_chase(ff::Transform& mover, const ff::Transform::PlacementMark& mark,
                                                            const ff::LevelChaseColumns& chunk, uint32_t i) const {
  const uint64_t bit = uint64_t{1} << i;
  if (Moving && (chunk.settable & bit)) [[likely]] {
    mover.place_finite_after(mark, chunk.position(i), chunk.unit_rotation(i));
    return;
  }
  const bool turns = chunk.turns & bit;
  const ff::Quat rotation{chunk.rx[i], chunk.ry[i], chunk.rz[i], chunk.rw[i]};
  if (turns && Moving && is_finite(rotation))
    mover.place_after(mark, chunk.position(i), chunk.unit_rotation(i));  // reports the number that is not finite
  else if (turns && Moving)
    mover.set_placement(chunk.position(i), rotation);  // reports the rotation that is not finite
  else if (turns)
    mover.set_rotation(rotation);
  else if (Moving)
    mover.set_position(chunk.position(i));
}

// In chunks: read where a chunk of enemies stand into the chase's columns, turn and step them
// all (eight at a time), then set each moving object from the columns. A chunk's columns stay
// in the nearest cache between the three.
void EnemyChase::run(ff::Engine& engine) {
  const float dt = engine.delta_time();
  const float turn = EnemyHealth::kTurnRate * dt;
  constexpr uint32_t kChunk = ff::LevelChaseColumns::kMax;
  constexpr uint32_t kReadAhead = 16;
  uint32_t who[kChunk];
  ff::Transform* mover[kChunk];
  ff::Transform::PlacementMark mark[kChunk];
  ff::LevelChaseColumns chunk;
  const uint32_t n = run_size();
  for (uint32_t next = 0; next < n;) {
    // Nothing is set while a chunk reads: what its first reads find of the avatar and of the
    // movers' parents holds for the rest.
    EnemyHealth::ChaseGoal goal;
    ff::Transform::PlainParents parents;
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
        if ((mover[k] = e->chase_input(dt, goal, parents, chunk, k, mark[k]))) {
          ahead_[next] = {mover[k], ff::object_table::slot_address(e->m_parent.id())};
          who[k++] = next;
        }
      } catch (...) {
        report_failure(*e, std::current_exception());
      }
    }
    ff::level_chase(chunk, k, turn);
    for (uint32_t i = 0; i < k; ++i) {
      // Setting a transform calls nothing, so every member read is still due; asked again all
      // the same, by its byte, so a step that did stop one could not step it after.
      auto* e = static_cast<EnemyHealth*>(due(who[i]));
      if (!e) continue;
      try {
        e->apply_chase(*mover[i], mark[i], chunk, i);
      } catch (...) {
        report_failure(*e, std::current_exception());
      }
    }
  }
}

}  // namespace game
