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
  for (EnemyHealth* e : members_)
    if (e) {
      e->chase_slot_ = static_cast<uint32_t>(kept);
      members_[kept++] = e;
    }
  members_.resize(kept);
  holes_ = 0;
}

// In chunks: read where a chunk of enemies stand, turn and step them all (four at a time), then
// set each moving object. A chunk's records stay in the nearest cache between the three.
void EnemyChase::step_all(ff::Engine& engine) {
  if (stepped_frame_ == engine.frame_count()) return;
  stepped_frame_ = engine.frame_count();
  failed_.clear();
  compact();
  const float dt = engine.delta_time();
  const float turn = EnemyHealth::kTurnRate * dt;
  constexpr size_t kChunk = 64;
  EnemyHealth* who[kChunk];
  ff::Transform* mover[kChunk];
  ff::LevelChaseInput in[kChunk];
  ff::LevelChaseResult out[kChunk];
  // Nothing a chase does can make an enemy join or leave, so the list stands still meanwhile.
  for (size_t next = 0; next < members_.size();) {
    size_t n = 0;
    for (; next < members_.size() && n < kChunk; ++next) {
      EnemyHealth* e = members_[next];
      if (!e) continue;
      try {
        if ((mover[n] = e->chase_input(dt, in[n]))) who[n++] = e;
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
