// Everything the game is made of, installed into one engine: the engine layer's modules (their
// frame hooks and services) and every component type that scene data may name.
//
// This file is the one list of modules and component registrations. A new module or game
// folder is one line here; the host, the tests and the benchmarks all get it from this list.
//
// Pitfalls:
//  - Order matters: input is installed first so the modules that read input in their frame
//    hooks (the UI) see the new snapshot; physics before effects, whose particles collide with
//    the physics world.
//  - The modules must be destroyed before the engine (their destructors unhook from it); the
//    engine frees its objects without callbacks, so no component reaches a module afterwards.
#pragma once
#include <memory>

namespace ff {
class ComponentRegistry;
class Engine;
class FxModule;
class Input;
class InputModule;
class PhysicsSystem;
class UIModule;
}  // namespace ff

namespace ff::app {

class EngineModules {
 public:
  // Installs every engine module into `engine` (and registers the modules' component types):
  // input, physics, effects, UI.
  explicit EngineModules(Engine& engine);
  ~EngineModules();
  EngineModules(const EngineModules&) = delete;
  EngineModules& operator=(const EngineModules&) = delete;

  Input& input();

 private:
  std::unique_ptr<InputModule> input_;
  std::unique_ptr<PhysicsSystem> physics_;
  std::unique_ptr<FxModule> fx_;
  std::unique_ptr<UIModule> ui_;
};

// The game's component types: core, forge, arena and the prototypes.
void register_game_components(ComponentRegistry& registry);

}  // namespace ff::app
