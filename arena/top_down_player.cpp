/*
 * Runs the avatar as reactions around one shared list, Target. Trigger contacts append enemies and
 * start the gun if the list was empty; RemoveEnemy and the sweep before each move take them out
 * and stop the gun once none is left. The move reads the list to choose between facing the travel
 * heading and aiming. TakeDamage leads to Die, which disables the rack that alive() reads and so
 * keeps death from running twice. on_start must come first, because it fills the references the
 * other methods rely on.
 */
#include "arena/top_down_player.h"

#include <algorithm>
#include <cmath>
#include <string>
#include "arena/animator_checks.h"
#include "arena/shoot_ctrl.h"
#include "core/game_core.h"
#include "platform/core/engine.h"
#include "platform/core/errors.h"
#include "platform/fx/animator.h"
#include "platform/input/floating_joystick.h"
#include "platform/math/functions.h"
#include "platform/physics/character_body.h"
#include "platform/physics/collider.h"
#include "platform/services/log.h"
#include "platform/ui/ui_image.h"

namespace game {
namespace {

constexpr float kRadiansToDegrees = 57.29578f;
constexpr float kStickThreshold = 0.1f;  // a normalized stick is either 0 or 1 long

}  // namespace

void TopDownPlayer::describe(ff::TypeBuilder<TopDownPlayer>& t) {
  t.field("joystick", &TopDownPlayer::joystick);
  t.field("Body", &TopDownPlayer::Body);
  t.field("animator", &TopDownPlayer::animator);
  t.state("Target", &TopDownPlayer::Target);
  t.state("CanMove", &TopDownPlayer::CanMove);
  t.field("Bar", &TopDownPlayer::Bar);
  t.field("Fill", &TopDownPlayer::Fill);
  t.state("shootCtrl", &TopDownPlayer::shootCtrl);
  t.state("controller", &TopDownPlayer::controller);
  t.state("TSV", &TopDownPlayer::TSV);
  t.field("FailScreen", &TopDownPlayer::FailScreen);
  t.field("GameCanavs", &TopDownPlayer::GameCanavs);
  // Die schedules this routine by the string "Fail", so the two names must change together.
  t.routine("Fail", &TopDownPlayer::Fail);
  t.routine("retry", &TopDownPlayer::retry);
  t.validate([](const TopDownPlayer& p, ff::Validation& v) {
    if (!p.joystick.is_set()) v.error("joystick", "The avatar needs the on-screen joystick that steers it.");
    if (!p.Bar.is_set()) v.error("Bar", "The avatar needs its health bar image.");
    if (!p.FailScreen.is_set()) v.error("FailScreen", "The avatar needs the fail screen it shows after death.");
    if (!p.GameCanavs.is_set()) v.error("GameCanavs", "The avatar needs the in-play interface it hides after death.");
    if (!(std::isfinite(p.Fill) && p.Fill > 0)) v.error("Fill", "The avatar's start health must be a positive number.");
    if (!p.object().get_component<ff::CharacterBody>())
      v.error("", "The avatar's object needs a CharacterBody to move with.");
    if (const ff::SceneObject* body = p.Body.get()) {
      // A direct child is required because only the root is moved: the body follows it, and
      // move_and_face resets the body's local x and z to 0.
      if (body->parent() != &p.object()) v.error("Body", "The avatar's Body must be a child of the avatar's object.");
      if (!body->get_component<ff::Collider>()) v.error("Body", "The avatar's Body needs the collider tagged \"Player\".");
    } else {
      v.error("Body", "The avatar needs its Body object.");
    }
    const ff::Animator* a = p.animator.get();
    if (!a) v.error("animator", "The avatar needs the animator of its body.");
    require_animator_parameter(a, "animator", "The avatar's", "Run", ff::AnimatorParameterKind::Bool, v);
    require_animator_parameter(a, "animator", "The avatar's", "Shoot", ff::AnimatorParameterKind::Bool, v);
    require_animator_parameter(a, "animator", "The avatar's", "Dead", ff::AnimatorParameterKind::Trigger, v);
  });
}

void TopDownPlayer::on_start() {
  controller = object().get_component<ff::CharacterBody>();
  // Throwing here lets the later steps use controller and shootCtrl without null checks.
  if (!controller) throw ff::ContractError("The avatar '" + object().path() + "' has no CharacterBody to move with.");
  shootCtrl = engine().find_component<ShootCtrl>();
  if (!shootCtrl) throw ff::ContractError("The arena has no active weapon rack (ShootCtrl) for the avatar '" + object().path() + "'.");
}

void TopDownPlayer::on_fixed_step() {
  if (!CanMove) return;
  // Has to run before the move, which dereferences the first listed enemy.
  drop_vanished_targets();
  move_and_face(engine().fixed_delta_time());
}

void TopDownPlayer::move_and_face(float dt) {
  const ff::Vec2 stick = joystick->direction();
  const ff::Vec3 n = ff::normalize(ff::Vec3{stick.x, stick.y, 0});
  ff::Transform& body = Body->transform();
  // A stick at (0.3, 0.4) normalizes to (0.6, 0.8), length 1, so it passes and moves at full
  // speed; a centred stick has length 0 and fails.
  if (n.length() > kStickThreshold) {
    // Stick up is world +z, stick right world +x.
    const float heading = std::atan2(n.x, n.y) * kRadiansToDegrees;
    if (Target.empty()) {
      // TSV carries the turn speed from one step to the next, which keeps the damped turn smooth.
      // It is left alone while an enemy is listed, because aiming sets the rotation directly.
      const float yaw = ff::smooth_damp_angle(body.euler().y, heading, TSV, kTurnSmoothTime, dt);
      body.set_rotation(ff::Quat::from_euler({0, yaw, 0}));
    }
    const float h = heading * ff::kDegToRad;
    // Stick fully right, (1, 0), gives heading 90, so sin is 1 and cos is 0: at a step of 0.02 s
    // the root moves 0.4 units along +x.
    controller->move(ff::Vec3{std::sin(h), 0, std::cos(h)} * (kMoveSpeed * dt));
    animator->set_bool("Run", true);
    // Keeps the model centred over the root that the controller moves, while its own height is
    // preserved.
    body.set_local_position({0, body.local_position().y, 0});
  } else {
    animator->set_bool("Run", false);
  }
  // Done after the move so the aim starts from the new position, and outside the stick test so a
  // standing avatar still turns to its enemy.
  if (!Target.empty()) {
    const ff::Vec3 aim = Target.front()->transform().position();
    // Taking the body's own height keeps the look direction level: with the body at y 1 and the
    // enemy at y 3, it looks at y 1 and does not tilt.
    body.look_at({aim.x, body.position().y, aim.z});
  }
}

// Enemies report their death through RemoveEnemy; one that vanished another way must not stay
// the aim (its reference no longer leads anywhere) nor keep the gun firing at nothing.
void TopDownPlayer::drop_vanished_targets() {
  const auto gone = [](const ff::ObjectRef& r) { return !r; };
  // Leaves early when nothing vanished; otherwise the warning below would be logged at each step.
  if (std::none_of(Target.begin(), Target.end(), gone)) return;
  std::erase_if(Target, gone);
  ff::log().warn("arena", "An enemy left the avatar's target list without reporting its death.");
  // If others remain, the gun keeps firing and the earliest arrival among them becomes the aim.
  if (Target.empty()) {
    shootCtrl->StopShooting();
    animator->set_bool("Shoot", false);
  }
}

void TopDownPlayer::on_trigger_begin(ff::Collider& other) {
  ff::SceneObject& struck = other.object();
  if (!struck.compare_tag("Enemy")) return;
  ff::SceneObject* root = struck.parent();
  if (!root) {
    ff::log().error("arena", "The enemy collider '" + struck.path() + "' has no parent (the enemy's root object); it is not listed.");
    return;
  }
  const ff::ObjectRef enemy(root);
  // An enemy that re-enters range, or touches with a second collider under the same root, keeps
  // its place in the list.
  if (std::find(Target.begin(), Target.end(), enemy) != Target.end()) return;
  // A dead avatar still lists what comes into range, but its gun stays silent.
  if (Target.empty() && alive()) {
    shootCtrl->StartShooting();
    animator->set_bool("Shoot", true);
  }
  // Added only after the emptiness test above; pushing first would make that test false and the
  // gun would never start.
  Target.push_back(enemy);
}

void TopDownPlayer::RemoveEnemy(ff::ObjectRef t) {
  // Erasing one match is enough because on_trigger_begin admits no duplicates, and erase keeps the
  // order of arrival for the rest.
  if (auto it = std::find(Target.begin(), Target.end(), t); it != Target.end()) Target.erase(it);
  if (Target.empty()) {
    shootCtrl->StopShooting();
    animator->set_bool("Shoot", false);
  }
}

void TopDownPlayer::TakeDamage(float damage) {
  Fill -= damage;
  Bar->set_fill(Fill);
  // From Fill 1, four hits of 0.25 reach 0 and the fourth runs Die; a fifth takes Fill to -0.25,
  // but alive() is false by then.
  if (Fill <= 0 && alive()) Die();
}

// Also false until on_start has found the rack.
bool TopDownPlayer::alive() const { return shootCtrl && shootCtrl->enabled(); }

void TopDownPlayer::Die() {
  shootCtrl->StopShooting();
  // From here alive() is false, so neither a further hit nor a newly arriving enemy can set off
  // Die or the gun.
  shootCtrl->set_enabled(false);
  if (ff::Collider* c = Body->get_component<ff::Collider>()) c->set_enabled(false);
  animator->set_trigger("Dead");
  schedule("Fail", kFailDelay);
}

void TopDownPlayer::Fail() {
  GameCanavs->set_active(false);
  FailScreen->set_active(true);
}

void TopDownPlayer::retry() {
  if (GameCore::Instance) GameCore::Instance->Failed();
}

}  // namespace game
