/*
 * Ties the input service to the engine: construction publishes it and joins the frame loop, and
 * destruction undoes those steps in reverse.
 */
#include "platform/input/input_module.h"
#include "platform/core/registry.h"

namespace ff {

InputModule::InputModule(Engine& engine) : engine_(engine) {
  engine.provide<Input>(input_);
  engine.provide<InputModule>(*this);
  engine.add_system(*this);
}

InputModule::~InputModule() {
  engine_.remove_system(*this);
  engine_.withdraw<InputModule>();
  engine_.withdraw<Input>();
}

void InputModule::begin_frame(Engine& engine) {
  // Must come before the joystick walk, which would otherwise update from the previous frame's
  // snapshot.
  input_.begin_frame(engine.frame_count());
  const InputSnapshot& snapshot = input_.snapshot();
  joysticks_.for_each([&](FloatingJoystick& j) { j.update(snapshot); });
}

void register_input_components(ComponentRegistry& registry) {
  registry.add<FloatingJoystick>();
}

std::unique_ptr<InputModule> install_input(Engine& engine) {
  register_input_components(engine.registry());
  return std::make_unique<InputModule>(engine);
}

}  // namespace ff
