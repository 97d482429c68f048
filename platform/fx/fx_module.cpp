/*
 * Ties the effects components to the engine's frame. The constructor publishes the module and its
 * debug lines as services and joins the engine's systems; the destructor undoes all three. Camera
 * shakes and particle systems put themselves on the module's lists when enabled, and advance()
 * walks the lists with one collision query shared by all particle systems.
 */
#include "platform/fx/fx_module.h"
#include <optional>
#include "platform/core/registry.h"
#include "platform/fx/camera.h"
#include "platform/fx/lifetime.h"
#include "platform/fx/particle_collision.h"
#include "platform/fx/physics_particle_query.h"
#include "platform/physics/physics.h"
#include "platform/fx/scene_line.h"

namespace ff {

FxModule::FxModule(Engine& engine) : engine_(engine) {
  engine.provide<FxModule>(*this);
  engine.provide<DebugDraw>(debug_draw_);
  engine.add_system(*this);
}

FxModule::~FxModule() {
  engine_.remove_system(*this);
  engine_.withdraw<FxModule>();
  engine_.withdraw<DebugDraw>();
}

void FxModule::begin_frame(Engine& engine) { debug_draw_.begin_frame(engine.frame_count(), engine.time()); }

void FxModule::advance(Engine& engine, float dt) {
  // A query provided as a service wins (tests, special worlds); otherwise the physics world.
  ParticleCollisionQuery* query = engine.find_service<ParticleCollisionQuery>();
  // Holds the adapter in place for this call only, with no heap allocation for it; `query` may
  // point into it, so it must not be kept past the return.
  std::optional<PhysicsParticleQuery> physics_query;
  if (!query)
    if (const Physics* physics = engine.find_service<Physics>()) query = &physics_query.emplace(*physics);
  particle_systems_.for_each([&](ParticleSystem& p) {
    // Notifying straight after the system's own step means its list of struck objects still
    // belongs to that step.
    if (p.step(dt, query)) p.notify_hits();
  });
  animation_players_.for_each([&](AnimationPlayer& a) { a.advance(dt); });
  camera_shakes_.for_each([&](CameraShake& s) { s.advance(dt); });
  animators_.for_each([&](Animator& a) { a.advance(dt); });
}

void register_fx_components(ComponentRegistry& registry) {
  registry.add<ParticleSystem>();
  registry.add<Animator>();
  registry.add<AnimationPlayer>();
  registry.add<SceneLine>();
  registry.add<CameraShake>();
  registry.add<Lifetime>();
  registry.add<Camera>();
}

std::unique_ptr<FxModule> install_fx(Engine& engine) {
  register_fx_components(engine.registry());
  return std::make_unique<FxModule>(engine);
}

}  // namespace ff
