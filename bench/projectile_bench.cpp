// Projectiles at scale: 1,000 live solid bullets (the rack's BulletChip template, rigid bodies
// with their collision handling and hit effects) and a stream gun (the rack's GumRifle) whose
// particle system keeps 2,000 live colliding particles, against a field of 300 enemies from the
// enemy template, with the whole engine running at 1/60 s frames.
//
// Reported: the mean frame time as a share of the 16.67 ms budget (target at most 10%), and the
// same for bullets alone and the stream alone. Bullets that end (at a hit or after their three
// seconds) are replaced every frame, inside the timed frame, as a gun would clone them; the
// enemies are made unkillable so the field stays the same all run.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "arena/enemy_health.h"
#include "arena/shoot_ctrl.h"
#include "arena/top_down_player.h"
#include "bench/arena_scene.h"
#include "bench/bench_report.h"
#include "platform/core/engine.h"
#include "platform/fx/particle_system.h"

namespace {

using namespace ff;
using namespace ff::bench;

constexpr int kBullets = 1000;
constexpr int kParticles = 2000;
constexpr int kEnemies = 300;

class ProjectileScene {
 public:
  ProjectileScene(bool bullets, bool stream) : bullets_(bullets), arena_(kGumRifle) {
    arena_.add_crowd(kEnemies, Layout::Spread, 9);
    for (int i = 0; i < 3; ++i) arena_.frame();  // the set, then its enemies, start
    for (game::EnemyHealth* h : arena_.engine().find_components<game::EnemyHealth>()) {
      h->Speed = 0;  // a fixed field
      h->Fill = 1e9f;
    }
    stream_ = stream_system();
    if (stream) {
      stream_->max_particles = kParticles;
      stream_->emission_rate = 4 * kParticles / stream_->lifetime;  // always at the cap
      stream_->kill_on_hit = false;  // they bounce through the field: 2,000 stay in flight
    } else {
      stream_->emission_rate = 0;
    }
    bullet_ = arena_.engine().find_template("BulletChip");
    if (!bullet_) throw std::runtime_error("the BulletChip template did not load with the rack");
    for (int i = 0; i < 120; ++i) frame();  // the stream fills, bullets reach a steady state
  }

  void frame() {
    if (bullets_) top_up_bullets();
    arena_.frame();
  }
  size_t live_bullets() const { return live_.size(); }
  uint32_t bullets_made() const { return shot_; }
  size_t live_particles() const { return stream_->particle_count(); }
  size_t avatar_targets() { return arena_.avatar().get_component<game::TopDownPlayer>()->Target.size(); }

 private:
  ParticleSystem* stream_system() {
    for (ParticleSystem* p : arena_.engine().find_components<ParticleSystem>(true))
      if (p->collide && p->object().parent() && p->object().parent()->name() == "GumRifle") return p;
    throw std::runtime_error("the rack has no GumRifle stream");
  }

  // Bullets appear over the enemy field flying level in all directions, as guns around it would
  // fire them.
  void top_up_bullets() {
    std::erase_if(live_, [](const ObjectRef& r) { return !r || r->destroy_pending(); });
    while (live_.size() < kBullets) {
      ++shot_;
      const Vec3 at{field_coordinate(), 1, field_coordinate()};
      const float heading = static_cast<float>(shot_ * 137 % 360);
      live_.emplace_back(&arena_.engine().clone(*bullet_, at, Quat::from_euler({0, heading, 0})));
    }
  }

  // A coordinate inside the middle of the enemy field, from a small fixed generator.
  float field_coordinate() {
    rng_ = rng_ * 6364136223846793005ull + 1442695040888963407ull;
    const float unit = static_cast<float>((rng_ >> 40) & 0xFFFFFF) / static_cast<float>(0x1000000);
    return (unit - 0.5f) * 100;
  }

  bool bullets_;
  uint64_t rng_ = 12345;
  ArenaScene arena_;
  ParticleSystem* stream_ = nullptr;
  SceneObject* bullet_ = nullptr;
  std::vector<ObjectRef> live_;
  uint32_t shot_ = 0;
};

void BM_Projectiles(benchmark::State& state) {
  std::vector<std::unique_ptr<ProjectileScene>> scenes;
  scenes.push_back(std::make_unique<ProjectileScene>(true, true));
  scenes.push_back(std::make_unique<ProjectileScene>(true, false));
  scenes.push_back(std::make_unique<ProjectileScene>(false, true));
  std::vector<double> ms[3];
  const uint32_t made_before = scenes[0]->bullets_made();
  int frames_run = 0;
  for (auto _ : state)
    for (int round = 0; round < 9; ++round)
      for (size_t s = 0; s < scenes.size(); ++s) {
        constexpr int kFrames = 20;
        ms[s].push_back(seconds_of([&] {
          for (int i = 0; i < kFrames; ++i) scenes[s]->frame();
        }) * 1e3 / kFrames);
        if (s == 0) frames_run += kFrames;
      }
  const double both = median(ms[0]), bullets = median(ms[1]), stream = median(ms[2]);
  note(state, "frame_ms", both);
  at_most(state, "budget_share", both / kFrameBudgetMs, 0.10);
  note(state, "bullets_only_budget_share", bullets / kFrameBudgetMs);
  note(state, "stream_only_budget_share", stream / kFrameBudgetMs);
  note(state, "live_bullets", static_cast<double>(scenes[0]->live_bullets()));
  note(state, "live_particles", static_cast<double>(scenes[0]->live_particles()));
  note(state, "bullets_replaced_per_frame", (scenes[0]->bullets_made() - made_before) / static_cast<double>(frames_run));
  note(state, "avatar_targets", static_cast<double>(scenes[0]->avatar_targets()));
}
BENCHMARK(BM_Projectiles)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
