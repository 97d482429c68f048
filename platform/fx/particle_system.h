// Particle systems: muzzle flashes, sparks, hit puffs and the particle streams that some guns
// fire as their bullets.
//
// A system emits particles from its object's world position along its object's forward axis
// (within a cone of `spread` degrees), `emission_rate` per second plus `burst` at each play,
// while it is emitting. Each particle lives `lifetime` seconds and moves in world space, so
// moving the emitter does not drag particles already in flight. The effects module advances
// every live system in step 7 of the frame.
//
// Play and stop: play() starts emitting (children's systems too, by default); stop_emitting()
// stops new particles while those in flight live out their lifetimes and can still hit.
// is_playing() stays true while emitting or while any particle is alive. A non-looping system
// stops emitting by itself `duration` seconds after play().
//
// Collision: with `collide` set, every particle is swept against the physics world each frame
// (the ParticleCollisionQuery service). After the system's step, each component on the
// system's own object gets on_particle_hit(other) once per struck object, however many of its
// particles struck that object in the step. During that callback (and until the system's next
// step) collision_points(other, out) fills a caller-owned list with that step's intersection
// points on `other`.
//
// Cost: particles live in one flat array per system, reserved once to max_particles; emitting,
// moving and killing particles never allocates, and neither does reading collision points into
// a list with enough capacity.
// Pitfalls:
//  - A system whose object is inactive (or that is disabled) is not advanced: its particles
//    freeze and are not drawn.
//  - Emission beyond max_particles is dropped, not queued.
//  - `collide` without a ParticleCollisionQuery service (no physics installed) is reported
//    once per system on the log (tag "fx") and the particles fly through everything.
#pragma once
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>
#include "platform/core/component.h"
#include "platform/core/prefetch.h"
#include "platform/core/reflection.h"
#include "platform/fx/stepped_list.h"
#include "platform/math/random.h"
#include "platform/math/vec.h"

namespace ff {

class ParticleCollisionQuery;
struct ParticleHit;

struct Particle {
  Vec3 position;
  Vec3 velocity;
  float age = 0;
};

// One particle striking one object in one step.
struct ParticleCollision {
  Vec3 intersection;  // world point on the struck surface
  Vec3 normal;        // surface normal there
  Vec3 velocity;      // the particle's velocity when it struck
  ObjectId object;    // the struck object
};

class ParticleSystem final : public Component {
 public:
  FF_COMPONENT(ParticleSystem)
  static void describe(TypeBuilder<ParticleSystem>& t);

  // --- designer fields ---
  bool play_on_start = true;   // starts emitting when first created (hit effects); guns' streams say false
  bool looping = true;         // emit until stopped; otherwise for `duration` seconds per play
  float duration = 1;          // seconds of emission per play when not looping
  float emission_rate = 10;    // particles per second while emitting, >= 0
  int32_t burst = 0;           // particles emitted at once by each play, >= 0
  float lifetime = 1;          // seconds, > 0
  float speed = 5;             // units per second along the object's forward axis at emission
  float spread = 0;            // half-angle of the emission cone, degrees, 0..180
  float gravity = 0;           // units per second squared pulling along world down
  int32_t max_particles = 100; // 1..100000; the flat array's size
  float size = 0.1f;           // diameter, world units (drawn and used for collision), > 0
  Color color{1, 0.8f, 0.3f, 1};
  bool collide = false;
  int32_t collision_layers = -1;  // bit i set: collide with layer i; -1 all layers
  bool kill_on_hit = true;     // otherwise the particle bounces
  float bounce = 0.5f;         // speed kept along the reflected direction when bouncing, 0..1

  // --- play and stop ---
  void play(bool with_children = true);
  void stop_emitting(bool with_children = true);
  void clear(bool with_children = true);  // kills every particle at once
  bool is_playing(bool with_children = true) const;
  bool is_emitting() const { return emitting_; }

  // --- reading ---
  size_t particle_count() const { return particles_.size(); }
  std::span<const Particle> particles() const { return particles_; }
  // This step's collisions: all of them, and the distinct struck objects in order of first hit.
  std::span<const ParticleCollision> collisions() const { return collisions_; }
  std::span<const ObjectId> struck_objects() const { return struck_; }
  // Replaces the contents of `out` with this step's intersection points on `other`; returns
  // their number. Allocates only if `out` must grow beyond its capacity.
  size_t collision_points(const SceneObject& other, std::vector<Vec3>& out) const;
  size_t collision_events(const SceneObject& other, std::vector<ParticleCollision>& out) const;

  // Advances emission and particles by dt (the effects module calls this in step 7). Returns
  // true when particles struck something in this step (the caller then notifies).
  bool step(float dt, ParticleCollisionQuery* query);
  // Gives each active and enabled component on this object on_particle_hit(other) once per
  // object struck in the last step.
  void notify_hits();
  // Asks the cache for the particles a step reads (the first few lines of them; a long array
  // streams in behind them by itself).
  void ask_ahead_for_step() const {
    constexpr size_t kLines = 5;  // a hit effect's ten particles
    prefetch_span<true>(particles_.data(), std::min(particles_.size() * sizeof(Particle), kLines * kCacheLine));
  }

  void on_create() override;
  void on_enable() override;
  void on_disable() override;
  void on_destroy() override;

 private:
  friend class SteppedList<ParticleSystem>;
  void emit(uint32_t count);
  // One particle's direction: a random one in the cone (cos_max: the cosine of its half-angle)
  // about the forward axis, turned by the system's world rotation.
  Vec3 emission_direction(const Quat& turn, float cos_max);
  void record_hit(const ParticleHit& hit, Vec3 velocity);
  void start_emitting();
  template <class F>
  void for_descendants(F&& f) const;  // every ParticleSystem below this object

  std::vector<Particle> particles_;
  std::vector<ParticleCollision> collisions_;
  std::vector<ObjectId> struck_;
  Random random_;
  bool emitting_ = false;
  bool warned_no_query_ = false;
  float emit_time_ = 0;
  float emit_carry_ = 0;   // fractional particles owed by the emission rate
  uint32_t pending_burst_ = 0;
  // A system neither emitting nor holding particles nor this step's hits rests in the module's
  // list, not stepped at all, until it plays again.
  StepPlace<ParticleSystem> step_place_;
};

}  // namespace ff
