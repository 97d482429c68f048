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

// The enemy's parts of the chase live here, beside the loops that call them, built into them.
[[gnu::always_inline]] inline bool EnemyHealth::chase_goal(ChaseGoal& goal) const {
  if (!goal.looked || goal.target != target.id()) [[unlikely]]
    look_for_goal(goal);
  return goal.found;
}

[[gnu::noinline]] void EnemyHealth::look_for_goal(ChaseGoal& goal) const {
  goal = {target.id(), true, false, {}};
  if (const ff::SceneObject* avatar = target.get()) {
    goal.found = true;
    goal.position = avatar->transform().position();
  }
}

// Turn toward the avatar at the enemy's own height, walk toward it while moving. Standing
// exactly over the avatar gives no direction: the enemy then keeps the facing it had rather
// than snapping to a fixed one. The usual case, a turn and a step of finite numbers (the
// lanes' `settable`) while moving, is the pass's own; here is the rest, set as the one-by-one
// chase sets it.
[[gnu::always_inline]] inline void EnemyHealth::apply_chase(ff::Transform& mover, const ff::Transform::PlacementMark& mark,
                                                            const ff::LevelChaseColumns& chunk, uint32_t i, bool moving) {
  const bool turns = (chunk.turns >> i) & 1;
  const ff::Quat rotation{chunk.rx[i], chunk.ry[i], chunk.rz[i], chunk.rw[i]};
  if (turns && moving && is_finite(rotation))
    mover.place_after(mark, chunk.position(i), chunk.unit_rotation(i));  // reports the number that is not finite
  else if (turns && moving)
    mover.set_placement(chunk.position(i), rotation);  // reports the rotation that is not finite
  else if (turns)
    mover.set_rotation(rotation);
  else if (moving)
    mover.set_position(chunk.position(i));
}

// An enemy whose moving object is gone: its chase fails as it always did, on the reference.
[[gnu::noinline]] void EnemyChase::report_lost_mover(const EnemyHealth& enemy) {
  try {
    (void)&*enemy.m_parent;  // reports the reference that leads nowhere
  } catch (...) {
    report_failure(enemy, std::current_exception());
  }
}

// In chunks of the chase's columns, each in a few short loops (few values live in each, so
// they stay in registers): the chunk's due members, asking ahead for the reads of members some
// places on; their moving objects and what they chase; where those stand, read straight into
// the columns; the turn and step of them all, eight at a time; each moving object set from the
// columns. A chunk's columns and lists stay in the nearest cache throughout.
void EnemyChase::run(ff::Engine& engine) {
  const float dt = engine.delta_time();
  const float turn = EnemyHealth::kTurnRate * dt;
  constexpr uint32_t kChunk = ff::LevelChaseColumns::kMax;
  constexpr uint32_t kReadAhead = 16;
  uint32_t who[kChunk];
  EnemyHealth* enemy[kChunk];
  ff::Transform* mover[kChunk];
  ff::Transform::PlacementMark mark[kChunk];
  ff::LevelChaseColumns chunk;
  const uint32_t n = run_size();
  for (uint32_t next = 0; next < n;) {
    uint32_t count = 0;
    for (; next < n && count < kChunk; ++next) {
      // Each member's reads miss the cache (its component's chase block, its reference's table
      // slot, its moving object's transform), and all three are known from the packed lists.
      if (next + kReadAhead < n) {
        if (const ff::Component* a = member_at(next + kReadAhead)) __builtin_prefetch(EnemyHealth::chase_reads(*a));
        __builtin_prefetch(ahead_[next + kReadAhead].slot);
        __builtin_prefetch(ahead_[next + kReadAhead].transform);
      }
      if (auto* e = static_cast<EnemyHealth*>(due(next))) {
        enemy[count] = e;
        who[count++] = next;
      }
    }

    // Nothing is set while a chunk reads: what its first reads find of the avatar and of the
    // movers' parents holds for the rest.
    EnemyHealth::ChaseGoal goal;
    uint64_t moving = 0;  // bit i: the chunk's enemy i walks
    uint32_t k = 0;
    for (uint32_t j = 0; j < count; ++j) {
      EnemyHealth* e = enemy[j];
      if (!e->chase_goal(goal)) continue;
      ff::SceneObject* holder = e->m_parent.get();
      if (!holder) [[unlikely]] {
        report_lost_mover(*e);
        continue;
      }
      ff::Transform* m = &holder->transform();
      ahead_[who[j]] = {m, ff::object_table::slot_address(e->m_parent.id())};
      enemy[k] = e;
      who[k] = who[j];
      mover[k] = m;
      chunk.gx[k] = goal.position.x;
      chunk.gy[k] = goal.position.y;
      chunk.gz[k] = goal.position.z;
      chunk.max_step[k] = e->Speed * dt;
      moving |= static_cast<uint64_t>(e->Moving) << k;
      ++k;
    }
    ff::Transform::PlainParents parents;
    for (uint32_t i = 0; i < k; ++i) {
      const ff::Transform::PlacementRead read = mover[i]->read_placement(parents);
      mark[i] = read;
      chunk.px[i] = read.placement.position.x;
      chunk.py[i] = read.placement.position.y;
      chunk.pz[i] = read.placement.position.z;
      chunk.qx[i] = read.placement.rotation.x;
      chunk.qy[i] = read.placement.rotation.y;
      chunk.qz[i] = read.placement.rotation.z;
      chunk.qw[i] = read.placement.rotation.w;
    }

    ff::level_chase(chunk, k, turn);

    const uint64_t settable = chunk.settable & moving;
    for (uint32_t i = 0; i < k; ++i) {
      // Setting a transform calls nothing, so every member read is still due (and its Moving
      // as read); asked again all the same, by its byte, so a step that did stop one could not
      // step it after.
      if (!due(who[i])) continue;
      if (((settable >> i) & 1) && mover[i]->place_if_unchanged(mark[i], chunk.position(i), chunk.unit_rotation(i)))
        [[likely]] continue;
      try {
        EnemyHealth::apply_chase(*mover[i], mark[i], chunk, i, (moving >> i) & 1);
      } catch (...) {
        report_failure(*enemy[i], std::current_exception());
      }
    }
  }
}

}  // namespace game
