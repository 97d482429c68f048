// The sweeps turn a candidate away before the library's iterative sweep when the swept sphere's
// path provably stays out of that sweep's reach. The proof is only as good as the bound, so it is
// held to the library's own answer: over many paths placed around the edge of reach (grazing
// hits, near misses, paths that start inside, standing still or barely moving, axis-aligned ones
// with signed zeros, far from the origin) no path the library finds a hit on may be turned away.
// The bound must also be worth having: paths plainly out of reach are turned away.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <btBulletCollisionCommon.h>
#include "platform/physics/bullet/sweep_reach.h"

namespace ff::physics_detail {
namespace {

// Whether the library's sweep of a sphere from `from` to `to` reports any hit on the object.
bool library_hits(btScalar radius, const btVector3& from, const btVector3& to, btCollisionObject& object) {
  struct AnyHit final : btCollisionWorld::ConvexResultCallback {
    bool hit = false;
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool) override {
      hit = true;
      return r.m_hitFraction;
    }
  } any;
  btSphereShape sphere(radius);
  const btTransform a(btMatrix3x3::getIdentity(), from), b(btMatrix3x3::getIdentity(), to);
  btCollisionWorld::objectQuerySingle(&sphere, a, b, &object, object.getCollisionShape(), object.getWorldTransform(),
                                      any, 0);
  return any.hit;
}

enum class Kind { Sphere, Capsule, Box };

struct Target {
  std::unique_ptr<btCollisionShape> shape;
  btCollisionObject object;
  btScalar size = 0;  // how far its surface reaches from its origin, at most
};

void make_target(Target& t, Kind kind, std::mt19937& rng, const btVector3& at) {
  std::uniform_real_distribution<float> size(0.05f, 1.2f), angle(-3.14159f, 3.14159f);
  switch (kind) {
    case Kind::Sphere: t.shape = std::make_unique<btSphereShape>(size(rng)); break;
    case Kind::Capsule: t.shape = std::make_unique<btCapsuleShape>(size(rng) * 0.5f, size(rng) * 2); break;
    case Kind::Box: t.shape = std::make_unique<btBoxShape>(btVector3(size(rng), size(rng), size(rng))); break;
  }
  btVector3 lo, hi;
  btTransform pose(btQuaternion(angle(rng), angle(rng), angle(rng)), at);
  t.shape->getAabb(btTransform::getIdentity(), lo, hi);
  t.size = hi.length();
  t.object.setCollisionShape(t.shape.get());
  t.object.setWorldTransform(pose);
}

// A unit direction, sometimes along an axis with the other parts signed zeros.
btVector3 direction(std::mt19937& rng) {
  std::normal_distribution<float> n(0, 1);
  std::uniform_int_distribution<int> pick(0, 7);
  const int p = pick(rng);
  if (p < 3) {
    btVector3 d(-0.0f, 0.0f, -0.0f);
    d[p] = n(rng) < 0 ? -1.0f : 1.0f;
    return d;
  }
  btVector3 d(n(rng), n(rng), n(rng));
  return d.length2() > 1e-6f ? d.normalized() : btVector3(1, 0, 0);
}

TEST(SweepReach, NeverTurnsAwayAPathTheLibraryHits) {
  std::mt19937 rng(20261224);
  std::uniform_real_distribution<float> unit(0, 1), radius(0.02f, 0.5f);
  const float offsets[] = {0, -0.0f, 3, -40, 150, 1200, -5000};
  const float motions[] = {0, 1e-6f, 1e-3f, 0.05f, 0.8f, 3};
  int hits = 0, turned_away = 0, cases = 0;
  for (Kind kind : {Kind::Sphere, Kind::Capsule, Kind::Box})
    for (float offset : offsets)
      for (float motion : motions)
        for (int i = 0; i < 300; ++i) {
          const btVector3 centre(offset, -offset * 0.5f, offset * 0.25f);
          Target target;
          make_target(target, kind, rng, centre);
          const btScalar r = radius(rng);
          // Paths that pass the target at about the distance where touching begins, most of them
          // within a few hundredths of it, a few deep inside or well clear.
          const btVector3 dir = direction(rng);
          btVector3 side = direction(rng).cross(dir);
          if (side.length2() < 1e-6f) side = btVector3(0, 0, 1).cross(dir);
          if (side.length2() < 1e-6f) side = btVector3(1, 0, 0);
          side.normalize();
          // Round targets are also passed within a few thousandths of where touching begins, the
          // band where the library's stop distance decides.
          const bool edge = kind == Kind::Sphere && unit(rng) < 0.5f;
          const float spread = unit(rng) < 0.8f ? 0.05f : 1.0f;
          const btScalar pass =
              edge ? r + static_cast<const btSphereShape&>(*target.shape).getRadius() + (unit(rng) * 6 - 2) * 1e-3f
                   : r + target.size * unit(rng) + (unit(rng) * 2 - 1) * spread;
          const btScalar along = (unit(rng) * 2 - 1) * (motion + target.size + r);
          const btVector3 from = centre + side * pass + dir * along, to = from - dir * motion;
          SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(kind) << " offset " << offset << " motion "
                                          << motion << " case " << i);
          const bool hit = library_hits(r, from, to, target.object);
          const bool may = sweep_may_reach(from, to, r, target.object);
          ++cases;
          hits += hit;
          turned_away += !may;
          if (hit) {
            ASSERT_TRUE(may) << "from (" << from.x() << ", " << from.y() << ", " << from.z() << ") to (" << to.x()
                             << ", " << to.y() << ", " << to.z() << ") radius " << r;
          }
        }
  // The table reaches both sides of the edge.
  EXPECT_GT(hits, cases / 10);
  EXPECT_GT(turned_away, cases / 10);
}

TEST(SweepReach, TurnsAwayWhatStaysClearAndKeepsWhatTouches) {
  btSphereShape ball(0.5f);
  btCollisionObject object;
  object.setCollisionShape(&ball);
  object.setWorldTransform(btTransform(btMatrix3x3::getIdentity(), btVector3(10, 1, -4)));
  const btScalar r = 0.135f;
  struct Case {
    const char* name;
    btVector3 from, to;
    bool may;
  };
  const btScalar touch = 0.5f + r;
  const Case cases[] = {
      {"head on", btVector3(8, 1, -4), btVector3(12, 1, -4), true},
      {"grazing within the library's stop distance", btVector3(8, 1 + touch + 0.0005f, -4),
       btVector3(12, 1 + touch + 0.0005f, -4), true},
      {"clear by a hundredth", btVector3(8, 1 + touch + 0.01f, -4), btVector3(12, 1 + touch + 0.01f, -4), false},
      {"stops short", btVector3(7, 1, -4), btVector3(9, 1, -4), false},
      {"standing inside", btVector3(10.2f, 1, -4), btVector3(10.2f, 1, -4), true},
      {"standing clear", btVector3(10, 3, -4), btVector3(10, 3, -4), false},
      {"NaN", btVector3(NAN, 1, -4), btVector3(12, 1, -4), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sweep_may_reach(c.from, c.to, r, object), c.may);
    if (!c.may) {
      EXPECT_FALSE(library_hits(r, c.from, c.to, object));
    }
  }
}

}  // namespace
}  // namespace ff::physics_detail
