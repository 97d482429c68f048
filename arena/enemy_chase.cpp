#include "arena/enemy_chase.h"

#include <algorithm>
#include "arena/enemy_health.h"
#include "platform/core/engine.h"
#include "platform/math/level_chase.h"

namespace game {

EnemyChase& EnemyChase::of(ff::Engine& engine) { return engine.class_wide<EnemyChase>(); }

void EnemyChase::join(EnemyHealth& enemy) {
  if (enemy.chase_slot_ != kNoSlot) return;
  enemy.chase_slot_ = static_cast<uint32_t>(members_.size());
  members_.push_back(&enemy);
  ahead_.emplace_back();
}

void EnemyChase::leave(EnemyHealth& enemy) {
  const uint32_t slot = enemy.chase_slot_;
  if (slot == kNoSlot) return;
  enemy.chase_slot_ = kNoSlot;
  if (slot < members_.size() && members_[slot] == &enemy) {
    members_[slot] = nullptr;
    ++holes_;
  }
}

void EnemyChase::compact() {
  if (holes_ == 0 || holes_ * 4 < members_.size()) return;
  size_t kept = 0;
  for (size_t i = 0; i < members_.size(); ++i)
    if (EnemyHealth* e = members_[i]) {
      e->chase_slot_ = static_cast<uint32_t>(kept);
      ahead_[kept] = ahead_[i];
      members_[kept++] = e;
    }
  members_.resize(kept);
  ahead_.resize(kept);
  holes_ = 0;
}

// In chunks: read where a chunk of enemies stand, turn and step them all (eight at a time), then
// set each moving object. A chunk's records stay in the nearest cache between the three.
void EnemyChase::step_all(ff::Engine& engine) {
  if (stepped_frame_ == engine.frame_count()) return;
  stepped_frame_ = engine.frame_count();
  failed_.clear();
  compact();
  const float dt = engine.delta_time();
  const float turn = EnemyHealth::kTurnRate * dt;
  constexpr size_t kChunk = 64;
  constexpr size_t kReadAhead = 8;
  EnemyHealth* who[kChunk];
  ff::Transform* mover[kChunk];
  ff::LevelChaseInput in[kChunk];
  ff::LevelChaseResult out[kChunk];
  // Nothing a chase does can make an enemy join or leave, so the list stands still meanwhile.
  for (size_t next = 0; next < members_.size();) {
    size_t n = 0;
    for (; next < members_.size() && n < kChunk; ++next) {
      // Each member's reads miss the cache one after another (the component, its reference's
      // slot, the moving object), so ask for those of a member some places ahead now.
      if (next + kReadAhead < members_.size()) {
        if (const EnemyHealth* a = members_[next + kReadAhead]) {
          __builtin_prefetch(a);
          __builtin_prefetch(&a->m_parent);
        }
        __builtin_prefetch(ahead_[next + kReadAhead].slot);
        __builtin_prefetch(ahead_[next + kReadAhead].transform);
      }
      EnemyHealth* e = members_[next];
      if (!e) continue;
      try {
        if ((mover[n] = e->chase_input(dt, in[n]))) {
          ahead_[next] = {mover[n], ff::object_table::slot_address(e->m_parent.id())};
          who[n++] = e;
        }
      } catch (...) {
        failed_.push_back(e);
      }
    }
    ff::level_chase(in, out, n, turn);
    for (size_t i = 0; i < n; ++i) {
      try {
        who[i]->apply_chase(*mover[i], out[i]);
      } catch (...) {
        failed_.push_back(who[i]);
      }
    }
  }
}

bool EnemyChase::must_step_alone(const EnemyHealth& enemy) const {
  return !failed_.empty() && std::find(failed_.begin(), failed_.end(), &enemy) != failed_.end();
}

}  // namespace game
