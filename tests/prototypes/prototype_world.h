// The common base of the prototype test worlds: input, effects, UI and physics installed, an
// 800 x 600 screen, and lookups of scene objects and their components by path.
#pragma once
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include "platform/core/scene_object.h"
#include "platform/input/input.h"
#include "platform/physics/physics_system.h"
#include "tests/support/modules_fixture.h"

namespace game::test {

class PrototypeWorld : public ff::test::ModulesEngine {
 public:
  static constexpr int kWidth = 800;
  static constexpr int kHeight = 600;
  static constexpr float kFrame = 1.0f / 60.0f;

  std::unique_ptr<ff::PhysicsSystem> physics_module = ff::install_physics(engine);

  PrototypeWorld() { input().push(ff::InputEvent::screen_size(kWidth, kHeight)); }

  // Loads the scene and runs its first frame (of `dt`) with no input, so colliders are in the
  // world before anything presses or shoots.
  void load(std::string_view json, float dt = kFrame) {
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
    if (!c) throw std::runtime_error("no component of that type on " + std::string(path));
    return *c;
  }
};

}  // namespace game::test
