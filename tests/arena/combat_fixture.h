// A small arena built in code for the avatar, rack, gun and projectile rules, so those tests do
// not depend on the shipped arena scene: the progress-flow world (engine in strict mode,
// in-memory store, analytics, placeholder forge and arena scenes) with the input, effects, UI
// and physics modules installed, one fixed step per 1/60 s frame, and builders for an avatar,
// a weapon rack with its guns, enemies and templates.
//
//   CombatWorld w;
//   ShootCtrl& rack = w.rack({w.spawn_gun()});
//   Avatar a = w.avatar();
//   w.frame();                      // everything starts
//   w.hold_stick({1, 0});           // push the stick right, full deflection
//   w.run_seconds(0.5);
//
// Counting clones: templates keep their names, so w.count("Bullet") counts live clones.
#pragma once
#include <memory>
#include <string>
#include <vector>
#include "arena/enemy_health.h"
#include "arena/gun_object.h"
#include "arena/shoot_ctrl.h"
#include "arena/top_down_player.h"
#include "platform/fx/animator.h"
#include "platform/fx/fx_module.h"
#include "platform/fx/lifetime.h"
#include "platform/fx/particle_system.h"
#include "platform/input/floating_joystick.h"
#include "platform/input/input_module.h"
#include "platform/physics/character_body.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_module.h"
#include "platform/ui/ui_rect.h"
#include "tests/core/core_world.h"

namespace game::test {

struct Avatar {
  ff::SceneObject* root = nullptr;
  ff::SceneObject* body = nullptr;
  TopDownPlayer* player = nullptr;
  ff::Animator* animator = nullptr;
  ff::UIImage* bar = nullptr;
  ff::Collider* body_collider = nullptr;
  ff::SceneObject* fail_screen = nullptr;
  ff::SceneObject* canvas = nullptr;
};

class CombatWorld : public CoreWorld {
 public:
  static constexpr ff::Vec2 kStickBase{400, 300};
  static constexpr float kStickRadius = 100;

  CombatWorld() {
    engine().set_fixed_delta_time(kFrame);  // one fixed step per frame keeps step counts exact
    input_module->input().push(ff::InputEvent::screen_size(800, 600));
  }

  // --- objects and templates ---
  ff::SceneObject& make(std::string name, ff::SceneObject* parent = nullptr, ff::Vec3 position = {}) {
    ff::SceneObject& o = engine().create_object(std::move(name), parent);
    o.transform().set_position(position);
    return o;
  }
  ff::SceneObject& make_template(std::string name) { return make(std::move(name), &engine().template_root()); }
  // A hit, spawn or death effect that removes itself after `seconds` (made once per name).
  ff::SceneObject& effect_template(std::string name = "HitFx", float seconds = 0.5f) {
    if (ff::SceneObject* made = engine().find_template(name)) return *made;
    ff::SceneObject& t = make_template(std::move(name));
    t.add_component<ff::Lifetime>().seconds = seconds;
    return t;
  }
  // Live scene objects (templates excluded) with this name, at any depth.
  size_t count(const std::string& name) {
    size_t n = 0;
    for (ff::ObjectId id : engine().roots())
      if (ff::SceneObject* r = ff::object_table::find(id)) n += count_below(*r, name);
    return n;
  }
  ff::SceneObject* first(const std::string& name) {
    for (ff::ObjectId id : engine().roots())
      if (ff::SceneObject* r = ff::object_table::find(id))
        if (ff::SceneObject* f = find_below(*r, name)) return f;
    return nullptr;
  }

  // --- guns ---
  // A Spawn gun with its own spawn point, muzzle and a bullet template with no behaviour.
  GunObject& spawn_gun(float shot_delay = 0.5f, std::string name = "SpawnGun") {
    ff::SceneObject& gun = make(std::move(name));
    gun.set_active(false);
    GunObject& g = gun.add_component<GunObject>();
    g.fireType = GunObject::Type::Spawn;
    g.ShotDelay = shot_delay;
    ff::SceneObject& point = make("SpawnPoint", &gun, {0, 1, 2});
    point.transform().set_euler({0, 90, 0});
    g.BulletSpawnPoint = point;
    ff::ParticleSystem& muzzle = make("Muzzle", &gun).add_component<ff::ParticleSystem>();
    muzzle.play_on_start = false;
    muzzle.looping = false;
    muzzle.duration = 0.05f;
    g.Muzzle = muzzle;
    g.Bullet = engine().find_template("Bullet") ? *engine().find_template("Bullet") : make_template("Bullet");
    return g;
  }
  // A Loop gun whose stream does not collide.
  GunObject& loop_gun(std::string name = "LoopGun") {
    ff::SceneObject& gun = make(std::move(name));
    gun.set_active(false);
    GunObject& g = gun.add_component<GunObject>();
    g.fireType = GunObject::Type::Loop;
    ff::ParticleSystem& stream = make("Stream", &gun).add_component<ff::ParticleSystem>();
    stream.play_on_start = false;
    stream.emission_rate = 30;
    stream.lifetime = 0.5f;
    g.Loop = stream;
    return g;
  }

  // A rack over `guns`, each with three inactive interface entries named UI<i>, UIb<i>, UIc<i>.
  ShootCtrl& rack(const std::vector<GunObject*>& guns, int32_t designer_gun = 0) {
    ff::SceneObject& o = make("Rack");
    ShootCtrl& r = o.add_component<ShootCtrl>();
    r.set_current_gun(designer_gun);
    for (size_t i = 0; i < guns.size(); ++i) {
      r.Guns.emplace_back(guns[i]);
      const std::string n = std::to_string(i);
      r.GunsUI.emplace_back(&inactive("UI" + n, &o));
      r.GunsUI2.emplace_back(&inactive("UIb" + n, &o));
      r.GunsUI3.emplace_back(&inactive("UIc" + n, &o));
    }
    return r;
  }
  // The eight guns a rack holds, every one a Loop gun (cheap: nothing is cloned).
  std::vector<GunObject*> eight_guns() {
    std::vector<GunObject*> guns;
    for (int i = 0; i < ShootCtrl::kGunCount; ++i) guns.push_back(&loop_gun("Gun" + std::to_string(i)));
    return guns;
  }

  // --- the avatar ---
  // Root at `at` with a solid capsule, a character body and a range trigger of `range`; a Body
  // child with the "Player" collider and the animator; health bar, fail screen, in-play layer.
  Avatar avatar(ff::Vec3 at = {}, float range = 6) {
    Avatar a;
    ff::FloatingJoystick& stick = make("Joystick").add_component<ff::FloatingJoystick>();
    stick.radius = kStickRadius;
    stick.dead_zone = 0.1f;
    a.canvas = &make("GameCanvas");
    ff::SceneObject& bar = make("HealthBar", a.canvas);
    bar.add_component<ff::UIRect>();
    a.bar = &bar.add_component<ff::UIImage>();
    a.fail_screen = &inactive("FailScreen");

    a.root = &make("Avatar", nullptr, at);
    ff::Collider& capsule = a.root->add_component<ff::Collider>();
    capsule.shape = ff::ColliderShape::Capsule;
    capsule.center = {0, 1, 0};
    a.root->add_component<ff::CharacterBody>();
    ff::Collider& trigger = a.root->add_component<ff::Collider>();
    trigger.shape = ff::ColliderShape::Sphere;
    trigger.radius = range;
    trigger.is_trigger = true;

    a.body = &make("Body", a.root, at);
    a.body->set_tag("Player");
    a.body_collider = &a.body->add_component<ff::Collider>();
    a.body_collider->is_trigger = true;
    a.body_collider->center = {0, 1, 0};
    a.animator = &a.body->add_component<ff::Animator>();
    a.animator->parameters = {{"Run", ff::AnimatorParameterKind::Bool, false},
                              {"Shoot", ff::AnimatorParameterKind::Bool, false},
                              {"Dead", ff::AnimatorParameterKind::Trigger, false}};

    a.player = &a.root->add_component<TopDownPlayer>();
    a.player->joystick = stick;
    a.player->Body = *a.body;
    a.player->animator = *a.animator;
    a.player->Bar = *a.bar;
    a.player->Fill = 1;
    a.player->FailScreen = *a.fail_screen;
    a.player->GameCanavs = *a.canvas;
    return a;
  }

  // An enemy as the avatar sees it: a root object with a hit object tagged "Enemy" that carries
  // a solid box collider. Returns the hit object (its parent is the root).
  ff::SceneObject& enemy_target(std::string name, ff::Vec3 at) {
    ff::SceneObject& root = make(name, nullptr, at);
    ff::SceneObject& hit = make(name + "Hit", &root, at);
    hit.set_tag("Enemy");
    hit.add_component<ff::Collider>();
    return hit;
  }

  // A struck enemy for projectile tests: a root with the hit object tagged "Enemy" (solid box
  // collider, EnemyHealth at full health, its bar and animator). The health component is
  // disabled so that only the hits under test change it: no chase, no start-up.
  EnemyHealth& struck_enemy(std::string name, ff::Vec3 at) {
    ff::SceneObject& hit = enemy_target(std::move(name), at);
    hit.get_component<ff::Collider>()->size = {1, 2, 1};
    hit.get_component<ff::Collider>()->center = {0, 1, 0};
    ff::SceneObject& bar = make(hit.name() + "Bar", &hit);
    bar.add_component<ff::UIRect>();
    EnemyHealth& health = hit.add_component<EnemyHealth>();
    health.set_enabled(false);
    health.Bar = bar.add_component<ff::UIImage>();
    ff::Animator& animator = hit.add_component<ff::Animator>();
    animator.parameters = {{"Hit", ff::AnimatorParameterKind::Trigger, false},
                           {"Attack", ff::AnimatorParameterKind::Bool, false}};
    health.animator = animator;
    health.m_parent = *hit.parent();
    health.Fill = 1;
    return health;
  }

  // --- the stick ---
  // Grabs the joystick (one frame) when released, then deflects it by `deflection` (in radii;
  // beyond 1 it clamps). The new direction is read from the next frame on.
  void hold_stick(ff::Vec2 deflection) {
    if (!stick_held_) {
      input_module->input().push(ff::InputEvent::touch(1, ff::TouchPhase::Began, kStickBase));
      frame();
      stick_held_ = true;
    }
    input_module->input().push(ff::InputEvent::touch(1, ff::TouchPhase::Moved, kStickBase + deflection * kStickRadius));
  }
  void release_stick() {
    if (stick_held_) input_module->input().push(ff::InputEvent::touch(1, ff::TouchPhase::Ended, kStickBase));
    stick_held_ = false;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }

  std::unique_ptr<ff::InputModule> input_module = ff::install_input(engine());
  std::unique_ptr<ff::FxModule> fx_module = ff::install_fx(engine());
  std::unique_ptr<ff::UIModule> ui_module = ff::install_ui(engine());
  std::unique_ptr<ff::PhysicsSystem> physics = ff::install_physics(engine());

 private:
  ff::SceneObject& inactive(std::string name, ff::SceneObject* parent = nullptr) {
    ff::SceneObject& o = make(std::move(name), parent);
    o.set_active(false);
    return o;
  }
  static size_t count_below(const ff::SceneObject& o, const std::string& name) {
    size_t n = o.name() == name && !o.destroy_pending();
    for (size_t i = 0; i < o.child_count(); ++i) n += count_below(o.child(i), name);
    return n;
  }
  static ff::SceneObject* find_below(ff::SceneObject& o, const std::string& name) {
    if (o.name() == name && !o.destroy_pending()) return &o;
    for (size_t i = 0; i < o.child_count(); ++i)
      if (ff::SceneObject* f = find_below(o.child(i), name)) return f;
    return nullptr;
  }
  bool stick_held_ = false;
};

}  // namespace game::test
