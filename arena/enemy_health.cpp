/*
 * Runs one enemy from activation to death. At start it fills the health, looks up the wave counter
 * and the avatar, and shows the arrival effect. Trigger contact with the avatar then switches
 * between walking and attacking through Moving and the animator's Attack flag. Damage comes in
 * through TakeDamage, which calls Die on the hit that crosses zero; Die reports to the avatar and
 * the set before it destroys the moving object. The movement itself is stepped by EnemyChase,
 * which reads Moving and target from here.
 */
#include "arena/enemy_health.h"

#include <cmath>
#include <string>
#include "arena/animator_checks.h"
#include "arena/enemy_chase.h"
#include "arena/enemy_set.h"
#include "arena/top_down_player.h"
#include "platform/core/engine.h"
#include "platform/core/errors.h"
#include "platform/fx/animator.h"
#include "platform/fx/camera_shake.h"
#include "platform/math/functions.h"
#include "platform/physics/collider.h"
#include "platform/services/log.h"
#include "platform/ui/ui_image.h"

namespace game {
namespace {

constexpr const char* kPlayerTag = "Player";

// Climbs from `of` to the top of its hierarchy; an object counts as containing itself, so the
// mover may be the hit object's own object.
bool is_ancestor_or_self(const ff::SceneObject& candidate, const ff::SceneObject& of) {
  for (const ff::SceneObject* o = &of; o; o = o->parent())
    if (o == &candidate) return true;
  return false;
}

// The parent of the parent of the parent: the set that holds this enemy's holder.
ff::SceneObject* three_levels_up(const ff::SceneObject& o) {
  const ff::SceneObject* up = &o;
  // The null test ends the climb early in a shallow hierarchy: an object with only two ancestors
  // gives null. From the hit object the three steps are root, holder, set.
  for (int i = 0; i < 3 && up; ++i) up = up->parent();
  return const_cast<ff::SceneObject*>(up);
}

}  // namespace

void EnemyHealth::describe(ff::TypeBuilder<EnemyHealth>& t) {
  t.field("Speed", &EnemyHealth::Speed);
  t.field("Bar", &EnemyHealth::Bar);
  t.state("Fill", &EnemyHealth::Fill);
  t.field("SpawnEffect", &EnemyHealth::SpawnEffect);
  t.field("DeathEffect", &EnemyHealth::DeathEffect);
  t.state("enemySet", &EnemyHealth::enemySet);
  t.field("animator", &EnemyHealth::animator);
  t.field("camerashake", &EnemyHealth::camerashake);
  t.field("Hitcamshake", &EnemyHealth::Hitcamshake);
  t.field("m_parent", &EnemyHealth::m_parent);
  t.state("target", &EnemyHealth::target);
  t.state("Moving", &EnemyHealth::Moving);
  t.validate([](const EnemyHealth& e, ff::Validation& v) {
    // isfinite is needed beside the range test because positive infinity would pass `>= 0`.
    if (!(std::isfinite(e.Speed) && e.Speed >= 0))
      v.error("Speed", "The enemy's walking speed must be a number of at least 0 (0 holds it in place).");
    if (!e.Bar.is_set()) v.error("Bar", "The enemy needs its health bar image.");
    if (const ff::SceneObject* mover = e.m_parent.get()) {
      // Die destroys the mover, so one that did not contain this object would leave the hit object
      // behind after the death.
      if (!is_ancestor_or_self(*mover, e.object()))
        v.error("m_parent", "The enemy's moving object '" + mover->path() +
                                "' must contain the whole enemy: its root object or its holder.");
    } else {
      v.error("m_parent", "The enemy needs its moving object (its root object or its holder).");
    }
    if (!e.animator.is_set()) v.error("animator", "The enemy needs the animator that shows its hits and attacks.");
    require_animator_parameter(e.animator.get(), "animator", "The enemy's", "Hit", ff::AnimatorParameterKind::Trigger, v);
    require_animator_parameter(e.animator.get(), "animator", "The enemy's", "Attack", ff::AnimatorParameterKind::Bool, v);
    if (!e.object().get_component<ff::Collider>())
      v.error("", "The enemy's hit object needs its body collider (tagged \"Enemy\") beside EnemyHealth.");
  });
}

// Hands this enemy's frames to the engine's shared chase pass, which is why the class has no
// on_frame.
void EnemyHealth::on_create() { run_frames_in(EnemyChase::of(engine())); }

void EnemyHealth::on_start() {
  // Overwrites whatever earlier hits did to Fill: a hit of 0.4 before the start leaves -0.4, and
  // the enemy still begins at 1.
  Fill = 1;
  ff::SceneObject* above = three_levels_up(object());
  enemySet = above ? above->get_component<EnemySet>() : nullptr;
  if (!enemySet)
    ff::log().warn("arena", "The enemy '" + object().path() +
                                "' has no EnemySet three levels up (set, holder, root, hit object); its death will not "
                                "count for any wave.");
  clone_effect(SpawnEffect);
  if (TopDownPlayer* avatar = engine().find_component<TopDownPlayer>()) target = avatar->object();
}

void EnemyHealth::on_trigger_begin(ff::Collider& other) {
  if (!other.object().compare_tag(kPlayerTag)) return;
  Moving = false;
  animator->set_bool("Attack", true);
}

void EnemyHealth::on_trigger_end(ff::Collider& other) {
  if (!other.object().compare_tag(kPlayerTag)) return;
  Moving = true;
  animator->set_bool("Attack", false);
}

void EnemyHealth::TakeDamage(float damage) {
  // A NaN or infinite hit would leave Fill unusable for every later comparison.
  if (!std::isfinite(damage))
    throw ff::ContractError("The enemy '" + object().path() + "' was given a damage that is not a finite number.");
  // Taken before the subtraction so that only the crossing hit kills. With Fill at 0.3, a hit of
  // 0.5 leaves -0.2 and runs Die; another 0.5 leaves -0.7, but was_alive is now false and Die is
  // not called again.
  const bool was_alive = Fill > 0;
  Fill -= damage;
  Bar->set_fill(Fill);
  animator->set_trigger("Hit");
  if (ff::CameraShake* shake = Hitcamshake.get()) shake->play();
  if (was_alive && Fill <= 0) Die();
}

// The avatar is given this object's parent, the enemy root it tracks, not the hit object. The
// reports and the death effect come before destroy because they still use the hierarchy and the
// mover's position.
void EnemyHealth::Die() {
  if (target)
    if (TopDownPlayer* avatar = target->get_component<TopDownPlayer>()) avatar->RemoveEnemy(object().parent());
  if (EnemySet* set = enemySet.get()) set->RemoveEnemy();
  clone_effect(DeathEffect);
  m_parent->destroy();
  if (ff::CameraShake* shake = camerashake.get()) shake->play();
}

// Reads the mover's position at the moment of the call, so the clone appears above where the enemy
// is now and does not follow it.
void EnemyHealth::clone_effect(const ff::ObjectRef& effect) {
  const ff::SceneObject* t = effect.get();
  if (!t) return;  // an enemy without this effect simply shows none
  engine().clone(*t, m_parent->transform().position() + ff::Vec3::up() * kEffectRise, ff::Quat::identity());
}

}  // namespace game
