/*
 * Keeps a reach flag up to date from trigger contacts and reads it when the animation calls
 * Attack. A blow lands only if the flag is set and the avatar reference taken in on_enable still
 * resolves.
 */
#include "arena/enemy_attack.h"

#include "arena/top_down_player.h"
#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/services/log.h"

namespace game {

void EnemyAttack::describe(ff::TypeBuilder<EnemyAttack>& t) {
  t.state("hit", &EnemyAttack::hit);
  t.state("player", &EnemyAttack::player);
  t.routine("Attack", &EnemyAttack::Attack);
  t.validate([](const EnemyAttack& a, ff::Validation& v) {
    bool has_trigger = false;
    // The object may carry several colliders, so all its components are walked; a solid collider
    // does not count, and one trigger is enough.
    for (const auto& c : a.object().components())
      if (const auto* col = dynamic_cast<const ff::Collider*>(c.get()); col && col->is_trigger) has_trigger = true;
    if (!has_trigger)
      v.error("", "The enemy's attack needs a trigger collider on its own object: the reach of its blow.");
  });
}

void EnemyAttack::on_enable() { player = engine().find_component<TopDownPlayer>(); }

void EnemyAttack::on_trigger_begin(ff::Collider& other) {
  if (other.object().compare_tag("Player")) hit = true;
}

void EnemyAttack::on_trigger_end(ff::Collider& other) {
  if (other.object().compare_tag("Player")) hit = false;
}

void EnemyAttack::Attack() {
  // Reach is tested first, so a missing avatar is reported only for a blow that would otherwise
  // have landed.
  if (!hit) return;
  if (TopDownPlayer* p = player.get()) {
    p->TakeDamage(kBlowDamage);
  } else if (!warned_no_player_) {
    warned_no_player_ = true;
    ff::log().error("arena", "The enemy attack on '" + object().path() + "' touches a \"Player\" collider but the scene "
                                 "had no avatar (TopDownPlayer) when it was enabled; its blows miss.");
  }
}

}  // namespace game
