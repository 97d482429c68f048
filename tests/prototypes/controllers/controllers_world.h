// A small world for the prototype controllers (prototype_world.h) with the controllers
// registered and helpers that feed one frame of input.
//
//   ControllersWorld w;
//   w.load(R"({"objects": [...]})");
//   w.mouse_down({100, 100});         // one frame: the mouse moves there and the button goes down
//   w.touch(0, ff::TouchPhase::Moved, {300, 100});
//   auto& look = w.get<game::PlayerLook>("Viewer");
#pragma once
#include <initializer_list>
#include "platform/input/input.h"
#include "prototypes/controllers/register.h"
#include "tests/prototypes/prototype_world.h"

namespace game::test {

class ControllersWorld : public PrototypeWorld {
 public:
  ControllersWorld() { register_controller_components(engine.registry()); }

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
