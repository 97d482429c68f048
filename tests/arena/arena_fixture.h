// The enemy side of the arena built in code: enemies laid out the way the arena scene lays them
// out (set -> holder -> enemy root -> hit object with EnemyHealth and the body collider tagged
// "Enemy", plus a "Reach" child whose animator event calls EnemyAttack.Attack), enemy sets with
// waves, and the level controller on a topmost object. Built on the combat world (avatar, rack,
// physics, effects, UI), so the enemy, wave and outcome rules meet the real avatar and rack.
//
//   ArenaWorld w;
//   Fight f = w.fight();                        // avatar at the origin, a rack with one gun
//   Level l = w.level(f, {{3, 2, 4}});          // one level: waves of 3, 2 and 4 enemies
//   w.frame();                                  // everything starts
//   w.run_seconds(2.1);                         // the set comes, its first wave spawns
//   l.enemy(0, 0).health->TakeDamage(1);        // kill by hand
//
// Enemies in a level stand still (Speed 0) unless a test says otherwise, 10 units from the
// avatar on a ring, so wave timing is not disturbed by the chase.
#pragma once
#include <cmath>
#include <string>
#include <vector>
#include "arena/enemy_attack.h"
#include "arena/enemy_ctrl.h"
#include "arena/enemy_health.h"
#include "arena/enemy_set.h"
#include "arena/register.h"
#include "tests/arena/combat_fixture.h"

namespace game::test {

struct Enemy {
  ff::SceneObject* holder = nullptr;
  ff::SceneObject* root = nullptr;   // m_parent: what the avatar tracks, what moves and dies
  ff::SceneObject* hit = nullptr;    // EnemyHealth and the body collider tagged "Enemy"
  ff::SceneObject* reach = nullptr;  // EnemyAttack, its trigger and the animator
  EnemyHealth* health = nullptr;
  EnemyAttack* attack = nullptr;
  ff::Animator* animator = nullptr;
  ff::UIImage* bar = nullptr;
};

struct Fight {
  Avatar a;
  ShootCtrl* rack = nullptr;
  GunObject* gun = nullptr;
};

struct Level {
  ff::SceneObject* top = nullptr;
  EnemyCtrl* ctrl = nullptr;
  std::vector<EnemySet*> sets;                // index = level - 1
  std::vector<std::vector<Enemy>> enemies;    // per set, in wave order
  ff::UIImage* progress = nullptr;
  ff::SceneObject* win = nullptr;
  ff::SceneObject* unlock = nullptr;
  ff::SceneObject* unlock2 = nullptr;
  Enemy& enemy(size_t set, size_t i) { return enemies[set][i]; }
};

class ArenaWorld : public CombatWorld {
 public:
  static constexpr float kRingRadius = 10;
  static constexpr float kBodyRadius = 0.5f;
  static constexpr float kReachRadius = 0.8f;

  ArenaWorld() {
    register_arena_components(engine().registry());
    effect_template("SpawnFx");
    effect_template("DeathFx");
  }

  // The avatar at `at` with a rack holding one Loop gun.
  Fight fight(ff::Vec3 at = {}) {
    Fight f;
    f.gun = &loop_gun();
    f.rack = &rack({f.gun});
    f.a = avatar(at);
    return f;
  }

  // An inactive enemy under `parent` (its holder's parent: the set), with its root at `at`.
  Enemy enemy(ff::SceneObject& parent, const std::string& name, ff::Vec3 at, float speed = 2) {
    Enemy e;
    e.holder = &make(name, &parent, at);
    e.holder->set_active(false);
    e.root = &make(name + "Root", e.holder, at);
    e.hit = &make(name + "Hit", e.root, at);
    e.hit->set_tag("Enemy");
    ff::Collider& body = e.hit->add_component<ff::Collider>();
    body.shape = ff::ColliderShape::Sphere;
    body.radius = kBodyRadius;
    body.center = {0, 1, 0};

    e.reach = &make(name + "Reach", e.root, at);
    ff::Collider& reach = e.reach->add_component<ff::Collider>();
    reach.shape = ff::ColliderShape::Sphere;
    reach.radius = kReachRadius;
    reach.center = {0, 1, 0.5f};
    reach.is_trigger = true;
    e.animator = &e.reach->add_component<ff::Animator>();
    e.animator->parameters = {{"Hit", ff::AnimatorParameterKind::Trigger, false},
                              {"Attack", ff::AnimatorParameterKind::Bool, false}};
    e.animator->events = {{"Attack", 1.0f, 0.5f, "EnemyAttack", "Attack"}};
    e.attack = &e.reach->add_component<EnemyAttack>();

    ff::SceneObject& bar = make(name + "Bar", e.root, at + ff::Vec3{0, 2.5f, 0});
    bar.add_component<ff::UIRect>();
    e.bar = &bar.add_component<ff::UIImage>();

    e.health = &e.hit->add_component<EnemyHealth>();
    e.health->Speed = speed;
    e.health->Bar = *e.bar;
    e.health->animator = *e.animator;
    e.health->m_parent = *e.root;
    e.health->SpawnEffect = *engine().find_template("SpawnFx");
    e.health->DeathEffect = *engine().find_template("DeathFx");
    return e;
  }

  // An inactive set under `parent` whose waves hold `sizes` enemies, placed on the ring.
  EnemySet& enemy_set(ff::SceneObject& parent, const std::string& name, const std::vector<int>& sizes,
                      ff::UIImage& progress, std::vector<Enemy>& out, float speed = 0) {
    ff::SceneObject& o = make(name, &parent);
    o.set_active(false);
    EnemySet& set = o.add_component<EnemySet>();
    set.Progress = progress;
    int n = 0, total = 0;
    for (int s : sizes) total += s;
    for (int s : sizes) {
      EnemySet::wave w;
      for (int i = 0; i < s; ++i, ++n) {
        const float angle = 6.2831853f * static_cast<float>(n) / static_cast<float>(total);
        out.push_back(enemy(o, name + "E" + std::to_string(n),
                            {kRingRadius * std::sin(angle), 0, kRingRadius * std::cos(angle)}, speed));
        w.Enemies.emplace_back(out.back().holder);
      }
      set.Waves.push_back(std::move(w));
    }
    return set;
  }

  // The level controller on a new topmost object, one set per level; level i's waves hold
  // waves[i] enemies. Unlock displays for the levels listed in `unlock_levels` (1-based).
  Level level(Fight& f, const std::vector<std::vector<int>>& waves, const std::vector<int>& unlock_levels = {}) {
    Level l;
    ff::SceneObject& canvas = *f.a.canvas;
    ff::SceneObject& bar = make("Progress", &canvas);
    bar.add_component<ff::UIRect>();
    l.progress = &bar.add_component<ff::UIImage>();
    l.progress->set_fill(0);
    l.win = &make("WinScreen");
    l.win->set_active(false);
    l.unlock = &make("Unlock");
    l.unlock->set_active(false);
    l.unlock2 = &make("Unlock2");
    l.unlock2->set_active(false);

    l.top = &make("Level");
    l.ctrl = &l.top->add_component<EnemyCtrl>();
    l.enemies.resize(waves.size());
    for (size_t i = 0; i < waves.size(); ++i) {
      l.sets.push_back(&enemy_set(*l.top, "Set" + std::to_string(i + 1), waves[i], *l.progress, l.enemies[i]));
      l.ctrl->EnemySets.emplace_back(&l.sets.back()->object());
      ff::ObjectRef display;
      for (int u : unlock_levels)
        if (u == static_cast<int>(i) + 1) {
          display = &make("UnlockLevel" + std::to_string(u));
          display->set_active(false);
        }
      l.ctrl->Unlocks.push_back(display);
    }
    l.ctrl->Unlock = *l.unlock;
    l.ctrl->Unlock2 = *l.unlock2;
    l.ctrl->WinScreen = *l.win;
    l.ctrl->GameCanavs = canvas;
    l.ctrl->player = *f.a.player;
    l.ctrl->shootCtrl = *f.rack;
    return l;
  }

  // Game seconds since the engine started.
  double now() { return engine().time(); }
  // Runs frames until `done` holds (at most `limit` seconds); returns the seconds it took.
  template <class F>
  double seconds_until(F&& done, double limit = 10) {
    const double from = now();
    while (!done() && now() - from < limit) frame();
    return now() - from;
  }
};

}  // namespace game::test
