// A small shooting range for the range tests: input, effects, UI and physics installed, the
// range and arena components registered, an in-memory store, an 800 x 600 screen, and the
// templates "Impact" (an impact puff) and "Enemy" (an arena enemy: root, hit object "Body"
// tagged "Enemy" with EnemyHealth, collider, animator and a world bar).
//
// range_scene() writes a scene with a main camera at (0, 1, 0) looking along +z that carries
// the Gun ("Main Camera/Gun", its muzzle flash at ".../Muzzle"), the laser gun
// ("Main Camera/Laser", its line hidden, its muzzle point ".../End") and the ray viewer; the
// caller adds the objects to shoot at.
#pragma once
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include "arena/register.h"
#include "platform/core/scene_object.h"
#include "platform/input/input.h"
#include "platform/physics/physics_system.h"
#include "platform/store/int_store.h"
#include "prototypes/range/register.h"
#include "tests/support/log_capture.h"
#include "tests/support/modules_fixture.h"

namespace game::test {

inline std::string range_scene(std::string_view objects, std::string_view gun_fields = "") {
  return std::string(R"({"objects": [
    {"name": "Main Camera", "tag": "MainCamera", "position": [0, 1, 0], "components": [{"type": "Camera"}],
     "children": [
       {"name": "Gun", "components": [{"type": "Gun", "fpsCam": "Main Camera", "muzzleFlash": "Main Camera/Gun/Muzzle",
                                        "impactEffect": {"template": "Impact"})") +
         std::string(gun_fields) + R"(}],
        "children": [{"name": "Muzzle", "components": [{"type": "ParticleSystem", "play_on_start": false}]}]},
       {"name": "Laser", "components": [{"type": "RaycastShootComplete", "gunEnd": "Main Camera/Laser/End"},
                                         {"type": "SceneLine", "visible": false}],
        "children": [{"name": "End", "position": [0.3, -0.2, 0.5]}]},
       {"name": "Viewer", "components": [{"type": "RayViewerComplete"}]}]})" +
         (objects.empty() ? std::string() : ",\n" + std::string(objects)) + "]}";
}

class RangeWorld : public ff::test::ModulesEngine {
 public:
  static constexpr int kWidth = 800;
  static constexpr int kHeight = 600;

  // The range's enemies stand alone, so each one warns that it counts for no wave; kept off
  // the terminal.
  ff::test::LogCapture quiet_log{ff::LogLevel::Warn};
  std::unique_ptr<ff::PhysicsSystem> physics_module = ff::install_physics(engine);
  std::unique_ptr<ff::IntStore> store = ff::IntStore::in_memory();

  RangeWorld() {
    register_arena_components(engine.registry());
    register_range_components(engine.registry());
    engine.provide(*store);
    input().push(ff::InputEvent::screen_size(kWidth, kHeight));
    write_template("Impact", R"({"name": "Impact", "components": [{"type": "ParticleSystem", "burst": 3, "looping": false}]})");
    write_template("Enemy", R"({"name": "Enemy", "children": [{"name": "Body", "tag": "Enemy", "position": [0, 1, 0],
      "components": [
        {"type": "EnemyHealth", "Bar": "Enemy/Body/Bar", "animator": "Enemy/Body", "m_parent": "Enemy"},
        {"type": "Collider", "size": [1, 2, 1]},
        {"type": "Animator", "parameters": [{"name": "Hit", "kind": "Trigger"}, {"name": "Attack", "kind": "Bool"}]}],
      "children": [{"name": "Bar", "position": [0, 1.4, 0], "draw": {"shape": "box", "size": [1, 0.15, 0.02]}, "components": [{"type": "UIImage"}, {"type": "WorldBar"}]}]}]})");
  }

  // Loads the scene and runs its first frame (of `dt`) with no input, so colliders are in the
  // world before anything shoots.
  void load(std::string_view json, float dt = 1.0f / 60.0f) {
    load_scene(json);
    run_frames(1, dt);
  }

  ff::SceneObject& object(std::string_view path) {
    ff::SceneObject* o = engine.find(path);
    if (!o) throw std::runtime_error("no object " + std::string(path));
    return *o;
  }
  template <class C>
  C& get(std::string_view path) {
    C* c = object(path).get_component<C>();
    if (!c) throw std::runtime_error("no component on " + std::string(path));
    return *c;
  }

  void press(float dt = 1.0f / 60.0f) {
    input().push(ff::InputEvent::mouse_button(0, true));
    run_frames(1, dt);
  }
  void release(float dt = 1.0f / 60.0f) {
    input().push(ff::InputEvent::mouse_button(0, false));
    run_frames(1, dt);
  }
  void fire1(bool down, float dt = 1.0f / 60.0f) {
    input().push(ff::InputEvent::virtual_button("Fire1", down));
    run_frames(1, dt);
  }
};

}  // namespace game::test
