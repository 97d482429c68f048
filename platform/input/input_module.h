// The input module: the Input service and the frame hook that builds each frame's snapshot.
//
//   auto input_module = ff::install_input(engine);   // before scenes load; keep it alive
//   input_module->input().push(ff::InputEvent::mouse_move({10, 20}));
//
// Ownership: install_input() returns the module; the host owns it. The engine only points at
// it (it is provided as the services Input and InputModule and added as an EngineSystem), so
// the module must outlive every frame the engine steps, and must be destroyed while the engine
// still exists (declare it after the engine): its destructor takes the system and the
// services off the engine.
// Order: install the input module before the modules that read input in their own frame hooks
// (the UI module checks this), so they see the new snapshot.
#pragma once
#include <memory>
#include "platform/core/engine.h"
#include "platform/input/floating_joystick.h"
#include "platform/input/input.h"
#include "platform/input/live_set.h"

namespace ff {

class ComponentRegistry;

class InputModule final : public EngineSystem {
 public:
  explicit InputModule(Engine& engine);
  ~InputModule() override;
  InputModule(const InputModule&) = delete;
  InputModule& operator=(const InputModule&) = delete;

  Input& input() { return input_; }
  LiveSet<FloatingJoystick>& joysticks() { return joysticks_; }

  // Step 1: applies the queued raw events, then updates every live joystick from the snapshot.
  void begin_frame(Engine& engine) override;

 private:
  Engine& engine_;
  Input input_;
  LiveSet<FloatingJoystick> joysticks_;
};

// FloatingJoystick.
void register_input_components(ComponentRegistry& registry);
// Registers the components (unless already registered) and installs the module.
std::unique_ptr<InputModule> install_input(Engine& engine);

}  // namespace ff
