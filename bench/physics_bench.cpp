// The physics layer against the library underneath, in one run.
//
//  - Ray casts: our raycast against the library's own rayTest on the same world, and against a
//    plain library world (its default tree broadphase) holding the same shapes, at 100, 1,000
//    and 10,000 colliders. Budget: ours / raw <= 1.25 at every size. (Ours tests rays exactly
//    against each shape, where the library iterates; answers differ by up to a few hundredths.)
//  - Fixed step: 100, 1,000 and 10,000 enemy-like colliders (solid spheres walking small
//    circles, every one moved every step, a share of them inside a few trigger zones) beside a
//    static world. Budget: the cost per moving collider at 10,000 at most 1.5 times that at
//    100. Measured on the bare world, through the engine (scene objects and PhysicsSystem), and
//    with the library's defaults as the "before" picture.
//  - Static colliders: the same step with and without 10,000 extra static colliders; budget
//    under 5 ns per static collider per step.
//
// Each benchmark times its variants interleaved, round after round, and reports medians, so
// both sides of a ratio see the same machine conditions.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <vector>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"

namespace {

using namespace ff;
using Clock = std::chrono::steady_clock;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

template <class F>
double seconds_of(F&& f) {
  auto t0 = Clock::now();
  f();
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// --- ray casts ---------------------------------------------------------------------------------

struct ShapeSpec {
  ShapeKind kind;
  Vec3 size;
  float radius, height;
  Vec3 position;
  Quat rotation;
};

std::vector<ShapeSpec> random_shapes(int n, float side, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> pos(0, side), dim(0.5f, 2.0f), angle(0, 360);
  std::vector<ShapeSpec> out;
  for (int i = 0; i < n; ++i) {
    ShapeSpec s;
    s.kind = static_cast<ShapeKind>(i % 3);
    s.size = {dim(rng), dim(rng), dim(rng)};
    s.radius = dim(rng) * 0.5f;
    s.height = s.radius * 2 + dim(rng);
    s.position = {pos(rng), pos(rng), pos(rng)};
    s.rotation = Quat::from_euler({angle(rng), angle(rng), angle(rng)});
    out.push_back(s);
  }
  return out;
}

std::unique_ptr<btConvexShape> library_shape(const ShapeSpec& s) {
  switch (s.kind) {
    case ShapeKind::Box: return std::make_unique<btBoxShape>(btVector3(s.size.x, s.size.y, s.size.z) * 0.5f);
    case ShapeKind::Sphere: return std::make_unique<btSphereShape>(s.radius);
    case ShapeKind::Capsule: return std::make_unique<btCapsuleShape>(s.radius, s.height - 2 * s.radius);
  }
  return nullptr;
}

// A plain library world with the library's default broadphase, holding the same shapes.
struct PlainWorld {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btCollisionWorld world{&dispatcher, &broadphase, &config};
  std::vector<std::unique_ptr<btConvexShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  explicit PlainWorld(const std::vector<ShapeSpec>& specs) {
    for (const ShapeSpec& s : specs) {
      shapes.push_back(library_shape(s));
      auto o = std::make_unique<btCollisionObject>();
      o->setCollisionShape(shapes.back().get());
      o->setWorldTransform(btTransform(btQuaternion(s.rotation.x, s.rotation.y, s.rotation.z, s.rotation.w),
                                       btVector3(s.position.x, s.position.y, s.position.z)));
      o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
      world.addCollisionObject(o.get());
      objects.push_back(std::move(o));
    }
    world.updateAabbs();
    world.performDiscreteCollisionDetection();  // lets the broadphase settle its trees
  }
  ~PlainWorld() {
    for (auto& o : objects) world.removeCollisionObject(o.get());
  }
};

struct Ray {
  Vec3 from, dir;
};

void BM_RaycastVersusLibrary(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const float side = 21.5f * std::cbrt(static_cast<float>(n) / 100.0f);  // same density at every size
  const auto specs = random_shapes(n, side, 7);
  PhysicsWorld ours;
  for (const ShapeSpec& s : specs) {
    ColliderDesc d;
    d.shape.kind = s.kind;
    d.shape.size = s.size;
    d.shape.radius = s.radius;
    d.shape.height = s.height;
    d.pose.position = s.position;
    d.pose.rotation = s.rotation;
    d.motion = Motion::Static;
    ours.create(d);
  }
  ours.step(0.02f);
  auto* native = static_cast<btCollisionWorld*>(ours.native_world());
  PlainWorld plain(specs);

  std::mt19937 rng(11);
  std::uniform_real_distribution<float> pos(0, side), unit(-1, 1);
  std::vector<Ray> rays;
  while (rays.size() < 512) {
    Vec3 d = normalize(Vec3{unit(rng), unit(rng), unit(rng)});
    if (d == Vec3{}) continue;
    rays.push_back({{pos(rng), pos(rng), pos(rng)}, d});
  }
  constexpr float kRange = 50;

  std::vector<double> ours_ns, raw_ns, plain_ns;
  int hits = 0;
  for (auto _ : state) {
    for (int round = 0; round < 30; ++round) {
      int h = 0;
      ours_ns.push_back(seconds_of([&] {
        for (const Ray& r : rays) {
          auto hit = ours.raycast(r.from, r.dir, kRange);
          h += hit.has_value();
          benchmark::DoNotOptimize(hit);
        }
      }) * 1e9 / static_cast<double>(rays.size()));
      raw_ns.push_back(seconds_of([&] {
        for (const Ray& r : rays) {
          btVector3 from(r.from.x, r.from.y, r.from.z);
          btVector3 to = from + btVector3(r.dir.x, r.dir.y, r.dir.z) * kRange;
          btCollisionWorld::ClosestRayResultCallback cb(from, to);
          native->rayTest(from, to, cb);
          benchmark::DoNotOptimize(cb.m_closestHitFraction);
        }
      }) * 1e9 / static_cast<double>(rays.size()));
      plain_ns.push_back(seconds_of([&] {
        for (const Ray& r : rays) {
          btVector3 from(r.from.x, r.from.y, r.from.z);
          btVector3 to = from + btVector3(r.dir.x, r.dir.y, r.dir.z) * kRange;
          btCollisionWorld::ClosestRayResultCallback cb(from, to);
          plain.world.rayTest(from, to, cb);
          benchmark::DoNotOptimize(cb.m_closestHitFraction);
        }
      }) * 1e9 / static_cast<double>(rays.size()));
      hits = h;
    }
  }
  const double o = median(ours_ns), r = median(raw_ns), p = median(plain_ns);
  state.counters["ours_ns"] = o;
  state.counters["raw_same_world_ns"] = r;
  state.counters["raw_plain_world_ns"] = p;
  state.counters["ours_over_raw"] = o / r;
  state.counters["ours_over_plain"] = o / p;
  state.counters["hit_share"] = hits / static_cast<double>(rays.size());
}
BENCHMARK(BM_RaycastVersusLibrary)->Arg(100)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

// --- the fixed step ----------------------------------------------------------------------------

constexpr float kArena = 100;
constexpr float kStep = 0.02f;
constexpr float kWalkRadius = 3;
constexpr float kWalkSpeed = 2;  // units per second: 0.04 a step
const Vec3 kZones[] = {{25, 0, 25}, {75, 0, 25}, {25, 0, 75}, {75, 0, 75}};
constexpr float kZoneRadius = 10;

struct Walker {
  Vec3 center;
  float phase;
};

std::vector<Walker> walkers(int n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> pos(kWalkRadius, kArena - kWalkRadius), angle(0, 6.2831853f);
  std::vector<Walker> out;
  for (int i = 0; i < n; ++i) out.push_back({{pos(rng), 0.5f, pos(rng)}, angle(rng)});
  return out;
}

Vec3 walker_at(const Walker& w, int step) {
  float a = w.phase + kWalkSpeed / kWalkRadius * kStep * static_cast<float>(step);
  return w.center + Vec3{std::cos(a) * kWalkRadius, 0, std::sin(a) * kWalkRadius};
}

std::vector<Vec3> static_positions(int n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> pos(0, kArena);
  std::vector<Vec3> out;
  for (int i = 0; i < n; ++i) out.push_back({pos(rng), 0.5f, pos(rng)});
  return out;
}

// The bare world: every walker's pose handed in every step.
struct WorldScene {
  PhysicsWorld world;
  std::vector<Walker> walk;
  std::vector<ColliderHandle> handles;
  int steps = 0;
  WorldScene(int moving, int statics) : walk(walkers(moving, 3)) {
    ColliderDesc floor;
    floor.shape.size = {kArena, 1, kArena};
    floor.pose.position = {kArena / 2, -0.5f, kArena / 2};
    floor.motion = Motion::Static;
    world.create(floor);
    for (Vec3 p : static_positions(statics, 5)) {
      ColliderDesc d;
      d.shape.size = {1, 2, 1};
      d.pose.position = p;
      d.motion = Motion::Static;
      world.create(d);
    }
    for (Vec3 z : kZones) {
      ColliderDesc d;
      d.shape.kind = ShapeKind::Sphere;
      d.shape.radius = kZoneRadius;
      d.pose.position = z;
      d.trigger = true;
      d.motion = Motion::Static;
      world.create(d);
    }
    for (const Walker& w : walk) {
      ColliderDesc d;
      d.shape.kind = ShapeKind::Sphere;
      d.shape.radius = 0.5f;
      d.pose.position = walker_at(w, 0);
      handles.push_back(world.create(d));
    }
    for (int i = 0; i < 10; ++i) step();  // settle: first pairs, first contacts
  }
  void step() {
    ++steps;
    for (size_t i = 0; i < walk.size(); ++i) {
      Pose p;
      p.position = walker_at(walk[i], steps);
      world.set_pose(handles[i], p);
    }
    world.step(kStep);
    world.clear_events();
  }
};

// The same scene through the engine: scene objects moved by their transforms, PhysicsSystem
// syncing them, stepping and delivering.
struct EngineScene {
  Engine engine;
  std::unique_ptr<PhysicsSystem> physics = install_physics(engine);
  std::vector<Walker> walk;
  std::vector<SceneObject*> objects;
  int steps = 0;
  EngineScene(int moving, int statics) : walk(walkers(moving, 3)) {
    auto add = [&](const char* name, Vec3 p, Vec3 scale) -> Collider& {
      SceneObject& o = engine.create_object(name);
      o.transform().set_position(p);
      o.transform().set_local_scale(scale);
      return o.add_component<Collider>();
    };
    Collider& floor = add("Floor", {kArena / 2, -0.5f, kArena / 2}, {kArena, 1, kArena});
    floor.is_static = true;
    for (Vec3 p : static_positions(statics, 5)) {
      Collider& c = add("Pillar", p, {1, 2, 1});
      c.is_static = true;
    }
    for (Vec3 z : kZones) {
      Collider& c = add("Zone", z, {1, 1, 1});
      c.shape = ColliderShape::Sphere;
      c.radius = kZoneRadius;
      c.is_trigger = true;
      c.is_static = true;
    }
    for (const Walker& w : walk) {
      // Enemy-like: a root that walks, a child hit object that carries the collider.
      SceneObject& root = engine.create_object("Enemy");
      root.transform().set_position(walker_at(w, 0));
      SceneObject& hit = engine.create_object("Hit", &root);
      Collider& c = hit.add_component<Collider>();
      c.shape = ColliderShape::Sphere;
      c.radius = 0.5f;
      objects.push_back(&root);
    }
    for (int i = 0; i < 10; ++i) step();
  }
  void step() {
    ++steps;
    for (size_t i = 0; i < walk.size(); ++i) objects[i]->transform().set_position(walker_at(walk[i], steps));
    physics->fixed_step(engine, kStep);
  }
};

// The library with its usual set-up: one world holding everything, triggers as objects without
// contact response, their touching pairs read from the manifolds and compared with last step's.
struct LibraryDefaultsScene {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  btBoxShape pillar{btVector3(0.5f, 1, 0.5f)};
  btBoxShape floor_shape{btVector3(kArena / 2, 0.5f, kArena / 2)};
  btSphereShape zone{kZoneRadius};
  btSphereShape walker{0.5f};
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  std::vector<btCollisionObject*> movers;
  std::vector<Walker> walk;
  std::set<std::pair<const void*, const void*>> touching, now;
  int steps = 0;
  enum : int { kWorld = 1, kMover = 2, kTrigger = 4 };

  btCollisionObject* add(btCollisionShape* shape, Vec3 p, int flags, int group, int mask) {
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(shape);
    o->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
    o->setCollisionFlags(flags);
    world.addCollisionObject(o.get(), group, mask);
    objects.push_back(std::move(o));
    return objects.back().get();
  }
  LibraryDefaultsScene(int moving, int statics) : walk(walkers(moving, 3)) {
    add(&floor_shape, {kArena / 2, -0.5f, kArena / 2}, btCollisionObject::CF_STATIC_OBJECT, kWorld, 0);
    for (Vec3 p : static_positions(statics, 5)) add(&pillar, p, btCollisionObject::CF_STATIC_OBJECT, kWorld, 0);
    for (Vec3 z : kZones)
      add(&zone, z, btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE, kTrigger, kMover);
    for (const Walker& w : walk) {
      btCollisionObject* o = add(&walker, walker_at(w, 0), btCollisionObject::CF_KINEMATIC_OBJECT, kMover, kTrigger);
      o->setActivationState(DISABLE_DEACTIVATION);
      movers.push_back(o);
    }
    for (int i = 0; i < 10; ++i) step();
  }
  ~LibraryDefaultsScene() {
    for (auto& o : objects) world.removeCollisionObject(o.get());
  }
  void step() {
    ++steps;
    for (size_t i = 0; i < walk.size(); ++i) {
      Vec3 p = walker_at(walk[i], steps);
      movers[i]->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
    }
    world.stepSimulation(kStep, 0);
    now.clear();
    for (int m = 0; m < dispatcher.getNumManifolds(); ++m) {
      btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
      for (int c = 0; c < manifold->getNumContacts(); ++c)
        if (manifold->getContactPoint(c).getDistance() <= 0) {
          now.insert({manifold->getBody0(), manifold->getBody1()});
          break;
        }
    }
    touching.swap(now);
  }
};

// Per-moving-collider cost at each size, measured round-robin; reports the ratio 10k / 100.
template <class Scene>
void scaling(benchmark::State& state) {
  const int sizes[] = {100, 1000, 10000};
  std::vector<std::unique_ptr<Scene>> scenes;
  for (int n : sizes) scenes.push_back(std::make_unique<Scene>(n, 2000));
  std::vector<double> per_collider[3];
  for (auto _ : state) {
    for (int round = 0; round < 9; ++round)
      for (int s = 0; s < 3; ++s) {
        const int steps = std::max(5, 20000 / sizes[s]);
        double t = seconds_of([&] {
          for (int i = 0; i < steps; ++i) scenes[static_cast<size_t>(s)]->step();
        });
        per_collider[s].push_back(t * 1e9 / steps / sizes[s]);
      }
  }
  const double a = median(per_collider[0]), b = median(per_collider[1]), c = median(per_collider[2]);
  state.counters["ns_per_mover_100"] = a;
  state.counters["ns_per_mover_1k"] = b;
  state.counters["ns_per_mover_10k"] = c;
  state.counters["ratio_10k_over_100"] = c / a;
}

void BM_FixedStepScalingWorld(benchmark::State& state) { scaling<WorldScene>(state); }
void BM_FixedStepScalingEngine(benchmark::State& state) { scaling<EngineScene>(state); }
void BM_FixedStepScalingLibraryDefaults(benchmark::State& state) { scaling<LibraryDefaultsScene>(state); }
BENCHMARK(BM_FixedStepScalingWorld)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FixedStepScalingEngine)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FixedStepScalingLibraryDefaults)->Iterations(1)->Unit(benchmark::kMillisecond);

// What one static collider adds to a step: 1,000 movers with 0 and with 10,000 extra statics.
template <class Scene>
void static_cost(benchmark::State& state) {
  constexpr int kStatics = 10000;
  Scene bare(1000, 0), full(1000, kStatics);
  std::vector<double> diff_ns;
  for (auto _ : state) {
    for (int round = 0; round < 15; ++round) {
      constexpr int steps = 20;
      double a = seconds_of([&] {
        for (int i = 0; i < steps; ++i) bare.step();
      });
      double b = seconds_of([&] {
        for (int i = 0; i < steps; ++i) full.step();
      });
      diff_ns.push_back((b - a) * 1e9 / steps / kStatics);
    }
  }
  state.counters["ns_per_static_collider"] = median(diff_ns);
}

void BM_StaticColliderCostWorld(benchmark::State& state) { static_cost<WorldScene>(state); }
void BM_StaticColliderCostEngine(benchmark::State& state) { static_cost<EngineScene>(state); }
void BM_StaticColliderCostLibraryDefaults(benchmark::State& state) { static_cost<LibraryDefaultsScene>(state); }
BENCHMARK(BM_StaticColliderCostWorld)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StaticColliderCostEngine)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StaticColliderCostLibraryDefaults)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
