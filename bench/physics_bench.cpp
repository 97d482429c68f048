// The physics layer against the library underneath, in one run.
//
//  - Ray casts: our raycast against the library's own rayTest on the same world, and against a
//    plain library world (its default tree broadphase) holding the same shapes, at 100, 1,000
//    and 10,000 colliders. Budget: ours / raw <= 1.25 at every size. (Ours tests rays exactly
//    against each shape, where the library iterates; answers differ by up to a few hundredths.)
//  - Fixed step: 100, 1,000 and 10,000 enemy-like movers. Budget: the cost per mover at 10,000
//    at most 1.5 times that at 100. Measured on the bare world, through the engine (scene
//    objects and PhysicsSystem, each enemy a walking root with a child carrying its collider),
//    and with the library's defaults as the "before" picture.
//    The set-up, the same per mover at every size (the arena grows, it does not get denser):
//      * each mover a solid sphere of radius 0.5 walking a circle of radius 3 at 2 units/s, so
//        every one is moved every step;
//      * 16 square units of floor per mover: one floor box the size of the arena, one static
//        pillar (1 x 2 x 1) per mover at random;
//      * static trigger zones of radius 4 on a 6.25-unit grid: a walker is inside 1.3 zones on
//        average and walks in and out of them (the zones_touched_per_mover counters show the
//        share is the same at 100 and 10,000).
//  - Static colliders: 1,000 movers with and without 10,000 extra static pillars on the same
//    floor; budget under 5 ns per static collider per step.
//
// Each benchmark times its variants interleaved, round after round, on the thread's CPU clock,
// and reports medians, so both sides of a ratio see the same machine conditions. At 10,000
// movers the world outgrows a core's own cache and lives in the shared one, so that figure
// (and the ratio) rises with whatever else the machine runs; the 100-mover world does not.
// Compare runs made under the same load.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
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

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The thread's own CPU time: the machine is shared, and time spent descheduled says nothing
// about the code (the step never blocks).
double thread_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

template <class F>
double seconds_of(F&& f) {
  const double t0 = thread_seconds();
  f();
  return thread_seconds() - t0;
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

  // The same rays straight through the library's own ray test, on a given world.
  auto library_rays_ns = [&](btCollisionWorld& world) {
    return seconds_of([&] {
      for (const Ray& r : rays) {
        btVector3 from(r.from.x, r.from.y, r.from.z);
        btVector3 to = from + btVector3(r.dir.x, r.dir.y, r.dir.z) * kRange;
        btCollisionWorld::ClosestRayResultCallback cb(from, to);
        world.rayTest(from, to, cb);
        benchmark::DoNotOptimize(cb.m_closestHitFraction);
      }
    }) * 1e9 / static_cast<double>(rays.size());
  };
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
      raw_ns.push_back(library_rays_ns(*native));
      plain_ns.push_back(library_rays_ns(plain.world));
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

// The world grows with its population so that every mover has the same neighbourhood at every
// size: one walker, one pillar and 0.4 trigger zones per 16 square units. A bigger crowd is a
// bigger arena, not a denser one.
constexpr float kAreaPerMover = 16;
constexpr float kStep = 0.02f;
constexpr float kWalkRadius = 3;
constexpr float kWalkSpeed = 2;       // units per second: 0.04 a step
constexpr float kZoneSpacing = 6.25f;  // trigger zones on a square grid ...
constexpr float kZoneRadius = 4;       // ... each point of the floor inside 1.3 zones on average

float arena_side(int movers) { return std::sqrt(kAreaPerMover * static_cast<float>(movers)); }

struct Walker {
  Vec3 center;
  float phase;
};

std::vector<Walker> walkers(int n, uint32_t seed) {
  const float side = arena_side(n);
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> pos(0, side), angle(0, 6.2831853f);
  std::vector<Walker> out;
  for (int i = 0; i < n; ++i) out.push_back({{pos(rng), 0.5f, pos(rng)}, angle(rng)});
  return out;
}

Vec3 walker_at(const Walker& w, int step) {
  float a = w.phase + kWalkSpeed / kWalkRadius * kStep * static_cast<float>(step);
  return w.center + Vec3{std::cos(a) * kWalkRadius, 0, std::sin(a) * kWalkRadius};
}

std::vector<Vec3> static_positions(int n, float side, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> pos(0, side);
  std::vector<Vec3> out;
  for (int i = 0; i < n; ++i) out.push_back({pos(rng), 1, pos(rng)});
  return out;
}

std::vector<Vec3> zone_centres(float side) {
  std::vector<Vec3> out;
  for (float x = kZoneSpacing / 2; x < side; x += kZoneSpacing)
    for (float z = kZoneSpacing / 2; z < side; z += kZoneSpacing) out.push_back({x, 0.5f, z});
  return out;
}

// What one scene holds: `movers` walkers on a floor of their own size, as many pillars (plus
// `extra_statics`), and the trigger zones.
struct Layout {
  float side;
  std::vector<Walker> walk;
  std::vector<Vec3> pillars;
  std::vector<Vec3> zones;
  Layout(int movers, int extra_statics)
      : side(arena_side(movers)),
        walk(walkers(movers, 3)),
        pillars(static_positions(movers + extra_statics, side, 5)),
        zones(zone_centres(side)) {}
  Vec3 floor_centre() const { return {side / 2, -0.5f, side / 2}; }
  Vec3 floor_size() const { return {side, 1, side}; }
};

// The bare world: every walker's pose handed in every step.
struct WorldScene {
  PhysicsWorld world;
  Layout layout;
  const std::vector<Walker>& walk = layout.walk;
  std::vector<ColliderHandle> handles;
  int steps = 0;
  WorldScene(int moving, int extra_statics) : layout(moving, extra_statics) {
    ColliderDesc floor;
    floor.shape.size = layout.floor_size();
    floor.pose.position = layout.floor_centre();
    floor.motion = Motion::Static;
    world.create(floor);
    for (Vec3 p : layout.pillars) {
      ColliderDesc d;
      d.shape.size = {1, 2, 1};
      d.pose.position = p;
      d.motion = Motion::Static;
      world.create(d);
    }
    for (Vec3 z : layout.zones) {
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
  double touching_per_mover() const { return static_cast<double>(world.stats().touching_pairs) / walk.size(); }
  double pairs_per_mover() const { return static_cast<double>(world.stats().pairs) / walk.size(); }
};

// The same scene through the engine: scene objects moved by their transforms, PhysicsSystem
// syncing them, stepping and delivering.
struct EngineScene {
  Engine engine;
  std::unique_ptr<PhysicsSystem> physics = install_physics(engine);
  Layout layout;
  const std::vector<Walker>& walk = layout.walk;
  std::vector<SceneObject*> objects;
  int steps = 0;
  EngineScene(int moving, int extra_statics) : layout(moving, extra_statics) {
    auto add = [&](const char* name, Vec3 p, Vec3 scale) -> Collider& {
      SceneObject& o = engine.create_object(name);
      o.transform().set_position(p);
      o.transform().set_local_scale(scale);
      return o.add_component<Collider>();
    };
    Collider& floor = add("Floor", layout.floor_centre(), layout.floor_size());
    floor.is_static = true;
    for (Vec3 p : layout.pillars) {
      Collider& c = add("Pillar", p, {1, 2, 1});
      c.is_static = true;
    }
    for (Vec3 z : layout.zones) {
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
  double touching_per_mover() const {
    return static_cast<double>(physics->world().stats().touching_pairs) / walk.size();
  }
  double pairs_per_mover() const { return static_cast<double>(physics->world().stats().pairs) / walk.size(); }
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
  Layout layout;
  btBoxShape floor_shape;
  btSphereShape zone{kZoneRadius};
  btSphereShape walker{0.5f};
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  std::vector<btCollisionObject*> movers;
  const std::vector<Walker>& walk = layout.walk;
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
  LibraryDefaultsScene(int moving, int extra_statics)
      : layout(moving, extra_statics), floor_shape(btVector3(layout.side / 2, 0.5f, layout.side / 2)) {
    add(&floor_shape, layout.floor_centre(), btCollisionObject::CF_STATIC_OBJECT, kWorld, 0);
    for (Vec3 p : layout.pillars) add(&pillar, p, btCollisionObject::CF_STATIC_OBJECT, kWorld, 0);
    for (Vec3 z : layout.zones)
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
  double touching_per_mover() const { return static_cast<double>(touching.size()) / walk.size(); }
  double pairs_per_mover() const {
    return static_cast<double>(broadphase.getOverlappingPairCache()->getNumOverlappingPairs()) / walk.size();
  }
};

// Per-moving-collider cost at each size, measured round-robin; reports the ratio 10k / 100.
template <class Scene>
void scaling(benchmark::State& state) {
  const int sizes[] = {100, 1000, 10000};
  std::vector<std::unique_ptr<Scene>> scenes;
  for (int n : sizes) scenes.push_back(std::make_unique<Scene>(n, 0));
  std::vector<double> per_collider[3];
  for (auto _ : state) {
    for (int round = 0; round < 15; ++round)
      for (int s = 0; s < 3; ++s) {
        const int steps = std::max(8, 40000 / sizes[s]);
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
  // The fairness check: each walker touches as many zones at every size.
  state.counters["zones_touched_per_mover_100"] = scenes[0]->touching_per_mover();
  state.counters["zones_touched_per_mover_10k"] = scenes[2]->touching_per_mover();
  // Candidate pairs the broadphase keeps (fat bounds overlapping), each tested every step.
  state.counters["pairs_per_mover_10k"] = scenes[2]->pairs_per_mover();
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
