/*
 * Simulates particles in a flat array and gathers what they strike. play() only sets flags and a
 * pending burst; step() then ages, moves and collides the live particles before it emits new ones,
 * so a new particle first moves in the following step. Hits gathered by step() stay readable until
 * the next one, and notify_hits() turns the distinct struck objects into callbacks. The busy flag
 * decides whether a system is stepped at all: starting raises it, and step() keeps it up while
 * emission, particles or hits remain.
 */
#include "platform/fx/particle_system.h"
#include <algorithm>
#include <cmath>
#include "platform/core/engine.h"
#include "platform/fx/fx_module.h"
#include "platform/fx/particle_collision.h"
#include "platform/math/functions.h"
#include "platform/services/log.h"

namespace ff {

namespace {
// Bounds the reserve, the live count and the whole particles owed by the rate in one step; the
// validation message below spells out the same number.
constexpr int32_t kMaxParticlesLimit = 100000;
}

void ParticleSystem::describe(TypeBuilder<ParticleSystem>& t) {
  t.field("play_on_start", &ParticleSystem::play_on_start);
  t.field("looping", &ParticleSystem::looping);
  t.field("duration", &ParticleSystem::duration);
  t.field("emission_rate", &ParticleSystem::emission_rate);
  t.field("burst", &ParticleSystem::burst);
  t.field("lifetime", &ParticleSystem::lifetime);
  t.field("speed", &ParticleSystem::speed);
  t.field("spread", &ParticleSystem::spread);
  t.field("gravity", &ParticleSystem::gravity);
  t.field("max_particles", &ParticleSystem::max_particles);
  t.field("size", &ParticleSystem::size);
  t.field("color", &ParticleSystem::color);
  t.field("collide", &ParticleSystem::collide);
  t.field("collision_layers", &ParticleSystem::collision_layers);
  t.field("kill_on_hit", &ParticleSystem::kill_on_hit);
  t.field("bounce", &ParticleSystem::bounce);
  t.state("emitting", &ParticleSystem::emitting_);
  t.validate([](const ParticleSystem& p, Validation& v) {
    auto finite = [](float f) { return std::isfinite(f); };
    if (!(p.duration > 0) || !finite(p.duration)) v.error("duration", "The emission duration must be a positive number of seconds.");
    if (!(p.emission_rate >= 0) || !finite(p.emission_rate)) v.error("emission_rate", "The emission rate must be zero or more particles per second.");
    if (p.burst < 0) v.error("burst", "The burst must be zero or more particles.");
    if (!(p.lifetime > 0) || !finite(p.lifetime)) v.error("lifetime", "The particle lifetime must be a positive number of seconds.");
    if (!finite(p.speed)) v.error("speed", "The particle speed must be a finite number.");
    // Negating the whole range makes NaN fail too.
    if (!(p.spread >= 0 && p.spread <= 180)) v.error("spread", "The spread is a cone half-angle in degrees, 0..180.");
    if (!finite(p.gravity)) v.error("gravity", "Gravity must be a finite number.");
    if (p.max_particles < 1 || p.max_particles > kMaxParticlesLimit)
      v.error("max_particles", "max_particles must lie in 1..100000.");
    if (!(p.size > 0) || !finite(p.size)) v.error("size", "The particle size must be positive.");
    if (!(p.bounce >= 0 && p.bounce <= 1)) v.error("bounce", "The bounce must lie in 0..1.");
  });
}

void ParticleSystem::on_create() {
  // Each system draws from its own generator so effects never disturb the game's random draws;
  // seeding by object slot keeps runs repeatable.
  random_.reseed(0x5eedull ^ (static_cast<uint64_t>(object().id().index) << 20));
  // The clamp must come before the cast matters: a negative max_particles would otherwise become
  // an enormous size_t.
  particles_.reserve(static_cast<size_t>(std::clamp(max_particles, 1, kMaxParticlesLimit)));
  // Starts this system alone, since each child decides by its own play_on_start.
  if (play_on_start) play(false);
}

void ParticleSystem::on_enable() { engine().service<FxModule>().particle_systems().enter(*this); }
void ParticleSystem::on_disable() { SteppedList<ParticleSystem>::paused(*this); }
void ParticleSystem::on_destroy() { SteppedList<ParticleSystem>::leave(*this); }

template <class F>
void ParticleSystem::for_descendants(F&& f) const {
  // Depth-first without a temporary list: play() and is_playing() run on every shot.
  auto visit = [&f](auto& self, const SceneObject& o) -> void {
    for (size_t i = 0; i < o.child_count(); ++i) {
      const SceneObject& c = o.child(i);
      for (const auto& comp : c.components())
        if (auto* ps = dynamic_cast<ParticleSystem*>(comp.get())) f(*ps);
      self(self, c);
    }
  };
  // The lambda is handed to itself because it cannot name itself. Starting at object() visits only
  // what lies below it, so callers treat this system separately.
  visit(visit, object());
}

void ParticleSystem::start_emitting() {
  if (emitting_) return;  // already emitting: keep the stream going, no second burst
  emitting_ = true;
  emit_time_ = 0;
  emit_carry_ = 0;
  pending_burst_ = static_cast<uint32_t>(std::max(burst, 0));
  // A resting system is not stepped, so without this the pending burst would never be emitted.
  SteppedList<ParticleSystem>::set_busy(*this, true);
}

void ParticleSystem::play(bool with_children) {
  start_emitting();
  if (with_children) for_descendants([](ParticleSystem& p) { p.start_emitting(); });
}

void ParticleSystem::stop_emitting(bool with_children) {
  emitting_ = false;
  // Drops a burst no step has emitted yet, so play() followed by stop_emitting() before the next
  // step yields no particles.
  pending_burst_ = 0;
  if (with_children) for_descendants([](ParticleSystem& p) { p.stop_emitting(false); });
}

void ParticleSystem::clear(bool with_children) {
  particles_.clear();
  // Emission and the recorded hits are left alone, so a system that is still emitting fills up
  // again.
  if (with_children) for_descendants([](ParticleSystem& p) { p.particles_.clear(); });
}

bool ParticleSystem::is_playing(bool with_children) const {
  bool playing = emitting_ || !particles_.empty();
  if (with_children && !playing)
    for_descendants([&playing](const ParticleSystem& p) { playing = playing || p.emitting_ || !p.particles_.empty(); });
  return playing;
}

size_t ParticleSystem::collision_points(const SceneObject& other, std::vector<Vec3>& out) const {
  out.clear();
  for (const ParticleCollision& c : collisions_)
    if (c.object == other.id()) out.push_back(c.intersection);
  return out.size();
}

size_t ParticleSystem::collision_events(const SceneObject& other, std::vector<ParticleCollision>& out) const {
  out.clear();
  for (const ParticleCollision& c : collisions_)
    if (c.object == other.id()) out.push_back(c);
  return out.size();
}

Vec3 ParticleSystem::emission_direction(const Quat& turn, float cos_max) {
  Vec3 local = Vec3::forward();
  if (spread > 0) {
    // Drawing the cosine evenly, rather than the angle, spreads directions evenly over the cone's
    // cap. With spread 60, cos_max is 0.5, and half the draws have a cosine above 0.75, which is
    // within about 41 degrees of the axis.
    float cos_t = random_.range_float(cos_max, 1.0f);
    float sin_t = std::sqrt(std::max(0.0f, 1 - cos_t * cos_t));
    float phi = random_.range_float(0, 2 * kPi);
    local = {sin_t * std::cos(phi), sin_t * std::sin(phi), cos_t};
  }
  return turn * local;
}

void ParticleSystem::emit(uint32_t count) {
  const size_t cap = static_cast<size_t>(std::clamp(max_particles, 1, kMaxParticlesLimit));
  if (count == 0 || particles_.size() >= cap) return;
  // The same for every particle of a burst: the walk up the parents and the cone are taken once.
  const Vec3 origin = transform().position();
  const Quat turn = transform().rotation();
  const float cos_max = spread > 0 ? std::cos(std::min(spread, 180.0f) * kDegToRad) : 1.0f;
  for (uint32_t i = 0; i < count && particles_.size() < cap; ++i)
    particles_.push_back({origin, emission_direction(turn, cos_max) * speed, 0});
}

void ParticleSystem::record_hit(const ParticleHit& hit, Vec3 velocity) {
  collisions_.push_back({hit.point, hit.normal, velocity, hit.object});
  if (std::find(struck_.begin(), struck_.end(), hit.object) == struck_.end()) struck_.push_back(hit.object);
}

bool ParticleSystem::step(float dt, ParticleCollisionQuery* query) {
  // Cleared before the dt test, so even a step of no time forgets the previous hits.
  collisions_.clear();
  struck_.clear();
  if (!(dt > 0)) return false;

  if (collide && !query && !warned_no_query_) {
    warned_no_query_ = true;
    log().warn("fx", "Particle system on \"" + object().path() +
                         "\" is set to collide, but no physics world answers particle queries; its particles hit nothing.");
  }
  ParticleCollisionQuery* q = collide ? query : nullptr;
  const float radius = size * 0.5f;
  const uint32_t mask = static_cast<uint32_t>(collision_layers);
  const Vec3 pull{0, -gravity * dt, 0};

  // The index moves on only past a survivor: after a kill, slot i holds what was the last
  // particle, which has not been stepped yet.
  for (size_t i = 0; i < particles_.size();) {
    Particle& p = particles_[i];
    p.age += dt;
    bool dead = p.age >= lifetime;
    if (!dead) {
      // Velocity changes before the move, so both the sweep and the recorded hit velocity include
      // this step's gravity.
      p.velocity += pull;
      Vec3 to = p.position + p.velocity * dt;
      ParticleHit hit;
      if (q && q->cast_particle(p.position, to, radius, mask, hit)) {
        record_hit(hit, p.velocity);
        if (kill_on_hit) {
          dead = true;
        } else {
          // Mirrors the velocity about the surface: (3, -4, 0) on normal (0, 1, 0) has dot product
          // -4 and becomes (3, 4, 0); a bounce of 0.5 then leaves (1.5, 2, 0).
          Vec3 v = p.velocity - hit.normal * (2 * dot(p.velocity, hit.normal));
          p.velocity = v * bounce;
          // Rests the centre one radius off the surface; whatever travel remained in this step is
          // given up.
          p.position = hit.point + hit.normal * radius;
        }
      } else {
        p.position = to;
      }
    }
    if (dead) {
      p = particles_.back();  // order of particles carries no meaning, so swap-remove
      particles_.pop_back();
    } else {
      ++i;
    }
  }

  if (emitting_) {
    float span = dt;
    if (!looping) {
      // Only the part of the step inside the duration emits: with duration 1, emit_time_ 0.95 and
      // dt 0.1, span is 0.05.
      span = std::min(dt, std::max(0.0f, duration - emit_time_));
      emit_time_ += dt;
      if (emit_time_ >= duration) emitting_ = false;
    }
    // The fraction is carried so that low rates still emit: rate 10 with dt 0.25 owes 2.5, emits 2
    // and keeps 0.5, so the next step owes 3.
    float owed = emit_carry_ + emission_rate * span;
    float whole = std::floor(owed);
    emit_carry_ = owed - whole;
    // Capped before the cast, because converting a float beyond the range of uint32_t is
    // undefined. The burst is added here, so it shares the max_particles limit in emit().
    emit(pending_burst_ + static_cast<uint32_t>(std::min(whole, static_cast<float>(kMaxParticlesLimit))));
    pending_burst_ = 0;
  }
  // Hits alone keep the system busy for one more step, which clears them even when the last
  // particle died striking something.
  SteppedList<ParticleSystem>::set_busy(*this, emitting_ || !particles_.empty() || !collisions_.empty());
  return !struck_.empty();
}

void ParticleSystem::notify_hits() {
  for (size_t s = 0; s < struck_.size(); ++s) {
    // Looked up by id at each turn, since an earlier callback may have destroyed the object; one
    // no longer found is skipped.
    SceneObject* other = object_table::find(struck_[s]);
    if (!other) continue;
    engine().notify_components(object(), "on_particle_hit", [other](Component& c) { c.on_particle_hit(*other); });
  }
}

}  // namespace ff
