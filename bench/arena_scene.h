// An arena for the benchmarks: the whole game's engine (every module, every component type), an
// avatar with its range trigger, body collider, character body and the real weapon rack
// (content/templates/WeaponRack.json) holding the gun in use, a main camera, and crowds of
// enemies cloned from the arena's own template (content/templates/Enemy.json), laid out as the
// arena lays them out: set -> holder -> enemy root -> hit object (EnemyHealth and the body
// collider tagged "Enemy"), with the reach, EnemyAttack and the billboarded health bar. A
// content without that template is an error, not a stand-in. The scene takes the arena
// scene's own contact rule (its "physics" block), so the crowd meets as it does in the arena.
//
// Pitfalls:
//  - Enemies chase the avatar at their template's speed, so a spread crowd gathers over time;
//    the benchmarks measure short windows and build fresh crowds for each layout.
//  - The object table is shared by every engine of the process: keep a few scenes at a time.
#pragma once
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/headless/host.h"
#include "app/headless/modules.h"
#include "arena/enemy_health.h"
#include "arena/enemy_set.h"
#include "platform/core/engine.h"
#include "platform/core/scene_loader.h"
#include "platform/input/input.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_rect.h"

namespace ff::bench {

using game::EnemyHealth;
using game::EnemySet;

enum class Layout {
  Spread,   // one enemy per 25 square units over a square field centred on the avatar
  Bunched,  // one enemy per square unit in a disc around the avatar: every one nearly touching it
};

// Weapon rack numbers (content/templates/WeaponRack.json).
inline constexpr int kChipRifle = 2;   // Spawn gun: solid bullets
inline constexpr int kGumRifle = 1;    // Loop gun: a particle stream
inline constexpr float kAvatarRange = 10;  // radius of the avatar's range trigger, as in the arena

inline std::filesystem::path content_dir() { return FF_CONTENT_DIR; }

inline constexpr const char* kEnemyTemplate = "Enemy";

// `"physics": {...}, ` as the arena scene file has it, or nothing when it has none.
inline std::string arena_physics_entry() {
  std::ifstream in(content_dir() / "scenes" / "arena.json");
  if (!in) throw std::runtime_error("cannot read the arena scene in " + content_dir().string());
  const nlohmann::json doc = nlohmann::json::parse(in);
  return doc.contains("physics") ? R"("physics": )" + doc["physics"].dump() + ", " : "";
}

class ArenaScene {
 public:
  explicit ArenaScene(int gun) : engine_(config()), modules_(engine_) {
    app::register_game_components(engine_.registry());
    modules_.input().push(InputEvent::screen_size(540, 960));
    load_avatar_and_rack(gun);
    enemy_template_ = engine_.find_template(kEnemyTemplate);
    if (!enemy_template_) throw std::runtime_error(std::string("the enemy template ") + kEnemyTemplate + " did not load");
    frame();  // everything starts
  }

  Engine& engine() { return engine_; }
  SceneObject& avatar() { return *engine_.find("Avatar"); }
  void frame() { engine_.step(1.0f / 60.0f); }

  // A set of `n` enemies laid out around the avatar, in one wave, activated at once (their
  // on_start runs in the next frame).
  SceneObject& add_crowd(int n, Layout layout, uint32_t seed = 1) {
    SceneObject& set = engine_.create_object("Set" + std::to_string(sets_++));
    set.set_active(false);
    EnemySet& s = set.add_component<EnemySet>();
    s.Progress = progress_bar();
    EnemySet::wave wave;
    const std::vector<Vec3> at = positions(n, layout, seed);
    const bool template_is_holder = health_depth(*enemy_template_) >= 2;
    for (int i = 0; i < n; ++i) {
      const Vec3 p = at[static_cast<size_t>(i)];
      SceneObject* holder;
      if (template_is_holder) {
        holder = &engine_.clone(*enemy_template_, p, Quat::identity(), &set);
      } else {
        holder = &engine_.create_object("Holder", &set);
        holder->transform().set_position(p);
        engine_.clone(*enemy_template_, p, Quat::identity(), holder);
      }
      holder->set_active(false);
      wave.Enemies.emplace_back(holder);
    }
    s.Waves.push_back(std::move(wave));
    set.set_active(true);
    return set;
  }

  static std::vector<Vec3> positions(int n, Layout layout, uint32_t seed) {
    // A small fixed generator: the same crowd in every run.
    uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
    auto unit = [&state] {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      return static_cast<float>((state >> 40) & 0xFFFFFF) / static_cast<float>(0x1000000);
    };
    std::vector<Vec3> out;
    const float count = static_cast<float>(n);
    for (int i = 0; i < n; ++i) {
      if (layout == Layout::Spread) {
        const float side = std::sqrt(25 * count) + 2 * kAvatarRange;
        out.push_back({(unit() - 0.5f) * side, 0, (unit() - 0.5f) * side});
      } else {
        // Uniform over the ring from 1.2 units out (just outside the avatar's body) to the
        // radius that gives one enemy per square unit.
        const float inner = 1.2f, outer = std::sqrt(count / 3.14159265f + inner * inner);
        const float r = std::sqrt(inner * inner + unit() * (outer * outer - inner * inner));
        const float a = unit() * 6.2831853f;
        out.push_back({r * std::cos(a), 0, r * std::sin(a)});
      }
    }
    return out;
  }

  // Enemies still standing in the scene (not dying).
  size_t live_enemies() const {
    size_t n = 0;
    for (EnemyHealth* h : engine_.find_components<EnemyHealth>())
      if (!h->m_parent.get() || !h->m_parent->destroy_pending()) ++n;
    return n;
  }

 private:
  static EngineConfig config() {
    EngineConfig c;
    c.content_dir = content_dir();
    return c;
  }

  // How far below the template's top object EnemyHealth sits: 1 when the template is the
  // enemy root, 2 when it is the holder.
  static int health_depth(const SceneObject& o, int depth = 0) {
    if (o.get_component<EnemyHealth>()) return depth;
    for (size_t i = 0; i < o.child_count(); ++i)
      if (int d = health_depth(o.child(i), depth + 1); d >= 0) return d;
    return depth == 0 ? 1 : -1;
  }

  UIImage& progress_bar() {
    SceneObject& o = engine_.create_object("Progress");
    o.add_component<UIRect>();
    return o.add_component<UIImage>();
  }

  // The avatar, its interface and the weapon rack, written as scene data so the rack and its
  // bullets come from the content's own templates.
  void load_avatar_and_rack(int gun) {
    const std::string scene = "{" + arena_physics_entry() + R"("templates": [")" + std::string(kEnemyTemplate) + R"("], "objects": [
  {"name": "Main Camera", "tag": "MainCamera", "position": [0, 30, -20], "rotation": [55, 0, 0],
   "components": [{"type": "Camera"}]},
  {"name": "Joystick", "components": [{"type": "FloatingJoystick", "radius": 100, "dead_zone": 0.1}]},
  {"name": "GameCanvas", "children": [
    {"name": "HealthBar", "components": [{"type": "UIRect"}, {"type": "UIImage"}]}]},
  {"name": "FailScreen", "active": false},
  {"name": "Avatar", "components": [
    {"type": "Collider", "shape": "Capsule", "center": [0, 1, 0]},
    {"type": "CharacterBody"},
    {"type": "Collider", "shape": "Sphere", "radius": )" + std::to_string(kAvatarRange) + R"(, "is_trigger": true},
    {"type": "TopDownPlayer", "joystick": "Joystick", "Body": "#body", "animator": "#body",
     "Bar": "GameCanvas/HealthBar", "Fill": 1000000, "FailScreen": "FailScreen", "GameCanavs": "GameCanvas"}],
   "children": [
    {"name": "Body", "id": "body", "tag": "Player", "components": [
      {"type": "Collider", "is_trigger": true, "center": [0, 1, 0]},
      {"type": "Animator", "parameters": [{"name": "Run", "kind": "Bool"}, {"name": "Shoot", "kind": "Bool"},
                                          {"name": "Dead", "kind": "Trigger"}]}],
     "children": [{"place": "WeaponRack", "components": {"ShootCtrl": {"CurrentGun": )" + std::to_string(gun) + R"(}}}]}]}
]})";
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("forgefire-bench-" + std::to_string(::getpid()) + "-arena.json");
    { std::ofstream(file) << scene; }
    try {
      load_scene_file(engine_, file, content_dir());
    } catch (...) {
      std::filesystem::remove(file);
      throw;
    }
    std::filesystem::remove(file);
  }

  Engine engine_;
  app::EngineModules modules_;
  SceneObject* enemy_template_ = nullptr;
  int sets_ = 0;
};

}  // namespace ff::bench
