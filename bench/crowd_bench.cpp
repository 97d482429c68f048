// The arena at scale: 100, 1,000 and 10,000 enemies from the enemy template around one avatar
// with its range trigger and a firing gun (the rack's ChipRifle), the whole engine running
// (logic, physics, effects, interface) at 1/60 s frames.
//
//  - Frame: the mean frame time at each size, the time per enemy, the ratio of the per-enemy
//    time at 10,000 to that at 100 (target at most 1.5: cost grows linearly) and the frame's
//    share of the 16.67 ms budget (1,000 enemies at most 5%, 10,000 at most 30%).
//  - Bunched: the same crowd packed round the avatar (one enemy per square unit, all inside its
//    range) against the spread one (one per 25 square units); target at most 1.5 times.
//  - Enemy logic: the chase (turn, step) of 10,000 enemies through the engine's frame walk,
//    with no physics or effects installed, against the same work done by one virtual call per
//    enemy per frame on objects scattered through the heap; target at most 0.5.
//
// Each benchmark times its variants interleaved (crowds: built afresh in turn, each timed over
// the same second of its life; the chase: round after round) and reports medians, so both
// sides of a ratio see the same machine conditions.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "arena/enemy_health.h"
#include "arena/enemy_set.h"
#include "arena/top_down_player.h"
#include "bench/arena_scene.h"
#include "bench/bench_report.h"
#include "platform/core/engine.h"
#include "platform/math/functions.h"

namespace {

using namespace ff;
using namespace ff::bench;

constexpr int kSizes[] = {100, 1000, 10000};

// Every crowd is timed over the same second of its life (after 30 frames of start-up), alone,
// with a warm cache: a small crowd given more frames than a big one would reach the avatar,
// stop walking and start dying while the big one still walks, and timing crowds in turns a few
// frames at a time would make each turn start on a cache the other crowds filled. Each repeat
// builds every crowd afresh, sizes in turn, and the figures are medians over the repeats.
// Sixty frames of 1/60 s are fifty whole fixed steps.
constexpr int kRepeats = 5;
constexpr int kTimedFrames = 60;

struct Crowd {
  int n;
  Layout layout;
};

struct CrowdTimes {
  std::vector<double> frame_ms;      // median mean frame time of each crowd
  std::vector<size_t> live_enemies;  // standing at the end of the last repeat
};

std::unique_ptr<ArenaScene> crowd(int n, Layout layout) {
  auto scene = std::make_unique<ArenaScene>(kChipRifle);
  scene->add_crowd(n, layout);
  for (int i = 0; i < 30; ++i) scene->frame();  // start-up, first contacts, the gun firing
  return scene;
}

CrowdTimes time_crowds(const std::vector<Crowd>& crowds) {
  std::vector<std::vector<double>> samples(crowds.size());
  CrowdTimes out;
  out.live_enemies.resize(crowds.size());
  for (int repeat = 0; repeat < kRepeats; ++repeat)
    for (size_t c = 0; c < crowds.size(); ++c) {
      const std::unique_ptr<ArenaScene> scene = crowd(crowds[c].n, crowds[c].layout);
      const double t = seconds_of([&] {
        for (int i = 0; i < kTimedFrames; ++i) scene->frame();
      });
      samples[c].push_back(t * 1e3 / kTimedFrames);
      out.live_enemies[c] = scene->live_enemies();
    }
  for (auto& v : samples) out.frame_ms.push_back(median(v));
  return out;
}

void BM_CrowdFrame(benchmark::State& state) {
  std::vector<Crowd> crowds;
  for (int n : kSizes) crowds.push_back({n, Layout::Spread});
  CrowdTimes times;
  for (auto _ : state) times = time_crowds(crowds);
  const std::vector<double>& ms = times.frame_ms;
  const char* names[] = {"100", "1k", "10k"};
  for (size_t i = 0; i < crowds.size(); ++i) {
    note(state, std::string("frame_ms_") + names[i], ms[i]);
    note(state, std::string("us_per_enemy_") + names[i], ms[i] * 1e3 / crowds[i].n);
  }
  at_most(state, "per_enemy_10k_over_100", (ms[2] / crowds[2].n) / (ms[0] / crowds[0].n), 1.5);
  note(state, "budget_share_100", ms[0] / kFrameBudgetMs);
  at_most(state, "budget_share_1k", ms[1] / kFrameBudgetMs, 0.05);
  at_most(state, "budget_share_10k", ms[2] / kFrameBudgetMs, 0.30);
  // Both ends of the ratio still standing whole: the crowds compared are the same crowds.
  note(state, "live_enemies_100", static_cast<double>(times.live_enemies[0]));
  note(state, "live_enemies_10k", static_cast<double>(times.live_enemies[2]));
}
BENCHMARK(BM_CrowdFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_CrowdBunchedVsSpread(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<double> ms;
  for (auto _ : state) ms = time_crowds({{n, Layout::Spread}, {n, Layout::Bunched}}).frame_ms;
  note(state, "spread_frame_ms", ms[0]);
  note(state, "bunched_frame_ms", ms[1]);
  at_most(state, "bunched_over_spread", ms[1] / ms[0], 1.5);
}
BENCHMARK(BM_CrowdBunchedVsSpread)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

// --- enemy logic against one virtual call per enemy ----------------------------------------

constexpr int kLogicEnemies = 10000;
constexpr float kLogicDt = 1.0f / 60.0f;

// The avatar walks a wide circle so every enemy keeps turning and stepping.
Vec3 avatar_at(int frame) {
  const float a = 0.01f * static_cast<float>(frame);
  return {20 * std::cos(a), 0, 20 * std::sin(a)};
}

// The chase as the enemies do it, on an engine with no module installed: the frame walk, the
// transform lookups through the holder and the set, and the enemy's own turn and step.
struct EngineChase {
  Engine engine;
  SceneObject* avatar;
  int frame = 0;
  EngineChase() {
    avatar = &engine.create_object("Avatar");
    avatar->add_component<game::TopDownPlayer>().set_enabled(false);  // found, never run
    SceneObject& set = engine.create_object("Set");
    set.set_active(false);
    set.add_component<game::EnemySet>().set_enabled(false);  // found three levels up, never run
    // The enemy template's layout: the holder is the moving object (m_parent).
    for (Vec3 p : ArenaScene::positions(kLogicEnemies, Layout::Spread, 3)) {
      SceneObject& holder = engine.create_object("Enemy", &set);
      holder.transform().set_position(p);
      SceneObject& root = engine.create_object("Root", &holder);
      SceneObject& hit = engine.create_object("Hit", &root);
      engine.create_object("Model", &root);
      engine.create_object("HealthBar", &root);
      hit.add_component<game::EnemyHealth>().m_parent = holder;
    }
    set.set_active(true);
    step();
    step();
  }
  void step() {
    avatar->transform().set_position(avatar_at(++frame));
    engine.step(kLogicDt);
  }
};

// The same chase through one virtual call per enemy on objects scattered through the heap:
// the reference for how an engine that walks components one call at a time would do it.
struct Behaviour {
  virtual ~Behaviour() = default;
  virtual void update(float dt) = 0;
};

struct Chaser final : Behaviour {
  Vec3 position;
  Quat rotation;
  const Vec3* goal;
  float speed = 2;
  bool moving = true;
  Chaser(Vec3 p, const Vec3* g) : position(p), goal(g) {}
  void update(float dt) override {
    const Vec3 target = *goal;
    const Vec3 aim = Vec3{target.x, position.y, target.z} - position;
    if (aim.length() > kNormalizeEpsilon)
      rotation = slerp(rotation, Quat::look_rotation(aim, Vec3::up()), game::EnemyHealth::kTurnRate * dt);
    if (moving) position = move_towards(position, target, speed * dt);
  }
};

struct ScatteredChase {
  Vec3 goal;
  std::vector<std::unique_ptr<Behaviour>> objects;
  std::vector<std::unique_ptr<char[]>> filler;  // keeps the chasers apart in the heap
  int frame = 0;
  ScatteredChase() {
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> gap(64, 1024);
    for (Vec3 p : ArenaScene::positions(kLogicEnemies, Layout::Spread, 3)) {
      filler.push_back(std::make_unique<char[]>(static_cast<size_t>(gap(rng))));
      objects.push_back(std::make_unique<Chaser>(p, &goal));
    }
    std::shuffle(objects.begin(), objects.end(), rng);  // walked in an order unrelated to memory
  }
  void step() {
    goal = avatar_at(++frame);
    for (auto& o : objects) o->update(kLogicDt);
  }
};

void BM_EnemyLogicVsVirtualCalls(benchmark::State& state) {
  EngineChase engine;
  ScatteredChase scattered;
  std::vector<double> engine_ns, virtual_ns;
  for (auto _ : state)
    for (int round = 0; round < 15; ++round) {
      constexpr int kFrames = 20;
      engine_ns.push_back(seconds_of([&] {
        for (int i = 0; i < kFrames; ++i) engine.step();
      }) * 1e9 / kFrames / kLogicEnemies);
      virtual_ns.push_back(seconds_of([&] {
        for (int i = 0; i < kFrames; ++i) scattered.step();
      }) * 1e9 / kFrames / kLogicEnemies);
    }
  const double e = median(engine_ns), v = median(virtual_ns);
  note(state, "engine_ns_per_enemy", e);
  note(state, "virtual_call_ns_per_enemy", v);
  at_most(state, "logic_over_virtual_calls", e / v, 0.5);
}
BENCHMARK(BM_EnemyLogicVsVirtualCalls)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
