// A small world for the prototype controllers: input, effects, UI and physics installed, the
// controllers registered, an 800 x 600 screen, and helpers that feed one frame of input.
//
//   ControllersWorld w;
//   w.load(R"({"objects": [...]})");
//   w.mouse_down({100, 100});         // one frame: the mouse moves there and the button goes down
//   w.touch(0, ff::TouchPhase::Moved, {300, 100});
//   auto& look = w.get<game::PlayerLook>("Viewer");
#pragma once
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include "platform/core/scene_object.h"
#include "platform/input/input.h"
#include "platform/physics/physics_system.h"
#include "prototypes/controllers/register.h"
#include "tests/support/modules_fixture.h"

namespace game::test {

class ControllersWorld : public ff::test::ModulesEngine {
 public:
  static constexpr int kWidth = 800;
  static constexpr int kHeight = 600;
  static constexpr float kFrame = 1.0f / 60.0f;

  std::unique_ptr<ff::PhysicsSystem> physics_module = ff::install_physics(engine);

  ControllersWorld() {
    register_controller_components(engine.registry());
    input().push(ff::InputEvent::screen_size(kWidth, kHeight));
  }

  // Loads the scene and runs its first frame with no input, so colliders are in the world.
  void load(std::string_view json) {
    load_scene(json);
    run_frames(1);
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

  // --- one frame each ---
  void idle(int frames = 1, float dt = kFrame) { run_frames(frames, dt); }
  void mouse_down(ff::Vec2 at, float dt = kFrame) {
    input().push(ff::InputEvent::mouse_move(at));
    input().push(ff::InputEvent::mouse_button(0, true));
    run_frames(1, dt);
  }
  void mouse_up(ff::Vec2 at, float dt = kFrame) {
    input().push(ff::InputEvent::mouse_move(at));
    input().push(ff::InputEvent::mouse_button(0, false));
    run_frames(1, dt);
  }
  void mouse_move(ff::Vec2 at, float dt = kFrame) {
    input().push(ff::InputEvent::mouse_move(at));
    run_frames(1, dt);
  }
  // A press and a release that arrive in one frame.
  void mouse_click_in_one_frame(ff::Vec2 at, float dt = kFrame) {
    input().push(ff::InputEvent::mouse_move(at));
    input().push(ff::InputEvent::mouse_button(0, true));
    input().push(ff::InputEvent::mouse_button(0, false));
    run_frames(1, dt);
  }
  void touch(int id, ff::TouchPhase phase, ff::Vec2 at, float dt = kFrame) {
    input().push(ff::InputEvent::touch(id, phase, at));
    run_frames(1, dt);
  }
  // Several fingers in one frame, in the order given.
  void touches(std::initializer_list<ff::InputEvent> events, float dt = kFrame) {
    for (const auto& e : events) input().push(e);
    run_frames(1, dt);
  }
};

}  // namespace game::test
