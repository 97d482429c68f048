// The effects module: particles, animation controllers and players, camera shakes, scene and
// debug lines, cameras, self-removing effects.
//
//   auto fx = ff::install_fx(engine);   // after install_input; keep it alive
//
// Frame hooks: begin_frame (step 1) drops expired debug lines; advance (step 7, before
// on_late_frame) steps, in this order, particle systems (then their particle-hit
// notifications), animation players, camera shakes, and animators (whose events call game
// routines last, on a settled frame). Particle systems and animators with nothing to do are
// passed over without being read (stepped_list.h).
// Ownership: install_fx() returns the module; the host owns it. The engine only points at it
// (services FxModule and DebugDraw, and an EngineSystem), so it must outlive every frame the
// engine steps and be destroyed while the engine still exists (declare it after the engine);
// its destructor takes the system and the services off the engine.
// Particle collisions use the ParticleCollisionQuery service when one is provided (a test's own
// geometry), else the physics world when the physics module is installed (Physics service,
// physics_particle_query.h); both are looked up every frame, so the install order is free.
#pragma once
#include <memory>
#include <vector>
#include "platform/core/engine.h"
#include "platform/fx/animation_player.h"
#include "platform/fx/animator.h"
#include "platform/fx/camera_shake.h"
#include "platform/fx/debug_draw.h"
#include "platform/fx/particle_system.h"
#include "platform/fx/stepped_list.h"
#include "platform/input/live_set.h"

namespace ff {

class ComponentRegistry;

class FxModule final : public EngineSystem {
 public:
  explicit FxModule(Engine& engine);
  ~FxModule() override;
  FxModule(const FxModule&) = delete;
  FxModule& operator=(const FxModule&) = delete;

  DebugDraw& debug_draw() { return debug_draw_; }
  SteppedList<ParticleSystem>& particle_systems() { return particle_systems_; }
  SteppedList<Animator>& animators() { return animators_; }
  LiveSet<AnimationPlayer>& animation_players() { return animation_players_; }
  LiveSet<CameraShake>& camera_shakes() { return camera_shakes_; }

  void begin_frame(Engine& engine) override;
  void advance(Engine& engine, float dt) override;

 private:
  Engine& engine_;
  DebugDraw debug_draw_;
  SteppedList<ParticleSystem> particle_systems_;
  SteppedList<Animator> animators_;
  LiveSet<AnimationPlayer> animation_players_;
  LiveSet<CameraShake> camera_shakes_;
};

// ParticleSystem, Animator, AnimationPlayer, SceneLine, CameraShake, Lifetime, Camera.
void register_fx_components(ComponentRegistry& registry);
// Registers the components (unless already registered) and installs the module.
std::unique_ptr<FxModule> install_fx(Engine& engine);

}  // namespace ff
