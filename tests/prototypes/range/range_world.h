// A small shooting range for the range tests (prototype_world.h): the range and arena
// components registered, an in-memory store, and the
// templates "Impact" (an impact puff) and "Enemy" (an arena enemy: root, hit object "Body"
// tagged "Enemy" with EnemyHealth, collider, animator and a world bar).
//
// range_scene() writes a scene with a main camera at (0, 1, 0) looking along +z that carries
// the Gun ("Main Camera/Gun", its muzzle flash at ".../Muzzle"), the laser gun
// ("Main Camera/Laser", its line hidden, its muzzle point ".../End") and the ray viewer; the
// caller adds the objects to shoot at.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include "arena/register.h"
#include "platform/input/input.h"
#include "platform/store/int_store.h"
#include "prototypes/range/register.h"
#include "tests/prototypes/prototype_world.h"
#include "tests/support/log_capture.h"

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

class RangeWorld : public PrototypeWorld {
 public:
  // The range's enemies stand alone, so each one warns that it counts for no wave; kept off
  // the terminal.
  ff::test::LogCapture quiet_log{ff::LogLevel::Warn};
  std::unique_ptr<ff::IntStore> store = ff::IntStore::in_memory();

  RangeWorld() {
    register_arena_components(engine.registry());
    register_range_components(engine.registry());
    engine.provide(*store);
    write_template("Impact", R"({"name": "Impact", "components": [{"type": "ParticleSystem", "burst": 3, "looping": false}]})");
    write_template("Enemy", R"({"name": "Enemy", "children": [{"name": "Body", "tag": "Enemy", "position": [0, 1, 0],
      "components": [
        {"type": "EnemyHealth", "Bar": "Enemy/Body/Bar", "animator": "Enemy/Body", "m_parent": "Enemy"},
        {"type": "Collider", "size": [1, 2, 1]},
        {"type": "Animator", "parameters": [{"name": "Hit", "kind": "Trigger"}, {"name": "Attack", "kind": "Bool"}]}],
      "children": [{"name": "Bar", "position": [0, 1.4, 0], "draw": {"shape": "box", "size": [1, 0.15, 0.02]}, "components": [{"type": "UIImage"}, {"type": "WorldBar"}]}]}]})");
  }

  void press(float dt = kFrame) {
    input().push(ff::InputEvent::mouse_button(0, true));
    run_frames(1, dt);
  }
  void release(float dt = kFrame) {
    input().push(ff::InputEvent::mouse_button(0, false));
    run_frames(1, dt);
  }
  void fire1(bool down, float dt = kFrame) {
    input().push(ff::InputEvent::virtual_button("Fire1", down));
    run_frames(1, dt);
  }
};

}  // namespace game::test
