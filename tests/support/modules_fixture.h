// A test engine with the input, effects and UI modules installed, for tests of components that
// read input, play effects, use the camera or press controls.
//
//   ff::test::ModulesEngine t;
//   t.input().push(ff::InputEvent::screen_size(800, 600));
//   t.run_frames(1);
//
// The modules are members of the derived class, so they are destroyed before the engine, as
// their contract asks.
#pragma once
#include <memory>
#include "platform/fx/fx_module.h"
#include "platform/input/input_module.h"
#include "platform/ui/ui_module.h"
#include "tests/support/engine_fixture.h"

namespace ff::test {

class ModulesEngine : public TestEngine {
 public:
  explicit ModulesEngine(EngineConfig config = strict_config()) : TestEngine(std::move(config)) {}

  std::unique_ptr<InputModule> input_module = install_input(engine);
  std::unique_ptr<FxModule> fx_module = install_fx(engine);
  std::unique_ptr<UIModule> ui_module = install_ui(engine);

  Input& input() { return input_module->input(); }
  const InputSnapshot& snapshot() { return input_module->input().snapshot(); }
};

}  // namespace ff::test
