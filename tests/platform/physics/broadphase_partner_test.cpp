// A re-inserted bullet finds its new partners among the crowd and the other bullets through
// their grids instead of walking their trees; the pairs must come in the very order the walks
// would find them (it decides the order of contacts, the solver's and the events'). Two
// broadphases take the same moves, one finding partners by its walks only: after every step
// both hold the same pairs in the same order, in the pair table and in every proxy's partner
// list. The bodies sit on a quarter-unit lattice, so fat bounds often just touch (which counts
// as meeting) and lie on cell edges; bullets fly on two layers (one of them seen by the crowd's
// layer but not seeing it), and a crowd of solids and zones shares their cells, some of them
// in one group with some bullets (which never pair).
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <memory>
#include <set>
#include <random>
#include <vector>
#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include "platform/physics/bullet/layered_broadphase.h"

namespace ff::physics_detail {
namespace {

struct Body {
  BodyTag tag;
  btCollisionObject object;
};

struct Side {
  LayeredBroadphase broadphase;
  std::vector<std::unique_ptr<Body>> bodies;
  std::vector<Proxy*> proxies;
  int index_of(const btBroadphaseProxy* p) const {
    for (size_t i = 0; i < proxies.size(); ++i)
      if (proxies[i] == p) return static_cast<int>(i);
    return -1;
  }
};

TEST(BroadphasePartners, BulletsFindTheirPartnersThroughTheGridsInTheOrderTheTreeWalksWould) {
  std::array<Side, 2> sides;
  sides[1].broadphase.set_partners_from_grids(false);
  std::array<uint32_t, 32> masks;
  masks.fill(0xFFFFFFFFu);
  masks[9] &= ~(1u << 9);  // the crowd's layer does not meet itself
  masks[4] &= ~(1u << 9);  // nor the second bullets' layer, which the crowd's meets
  std::mt19937 rng(11);
  auto lattice = [&](int steps) { return static_cast<float>(static_cast<int>(rng() % (2 * steps + 1)) - steps) * 0.25f; };
  for (Side& s : sides) s.broadphase.set_layer_masks(masks);
  auto add = [&](ProxyKind kind, uint8_t layer, const btVector3& lo, const btVector3& hi, uint32_t group = 0) {
    for (Side& s : sides) {
      auto b = std::make_unique<Body>();
      b->tag = {kind, layer, group};
      b->object.setUserPointer(&b->tag);
      s.proxies.push_back(static_cast<Proxy*>(s.broadphase.createProxy(lo, hi, 0, &b->object, 1, -1, nullptr)));
      s.bodies.push_back(std::move(b));
    }
  };
  for (int i = 0; i < 80; ++i) {
    const btVector3 at(lattice(40), lattice(2), lattice(40));
    add(ProxyKind::MovingSolid, 9, at - btVector3(0.5f, 0, 0.5f), at + btVector3(0.5f, 2, 0.5f), i % 4 == 0 ? 3 : 0);
    add(ProxyKind::MovingTrigger, 9, at - btVector3(1, 0, 0.75f), at + btVector3(1, 2, 1.25f));  // its zone
  }
  const size_t first_bullet = sides[0].proxies.size();
  for (int i = 0; i < 120; ++i) {
    const btVector3 at(lattice(16), lattice(2), lattice(16));
    add(ProxyKind::Dynamic, static_cast<uint8_t>(i % 3 == 0 ? 4 : 0), at - btVector3(0.25f, 0.25f, 0.25f),
        at + btVector3(0.25f, 0.25f, 0.25f), i % 5 == 0 ? 3 : 0);
  }
  auto expect_same_pairs = [&](int step) {
    const btBroadphasePairArray& a = sides[0].broadphase.getOverlappingPairCache()->getOverlappingPairArray();
    const btBroadphasePairArray& b = sides[1].broadphase.getOverlappingPairCache()->getOverlappingPairArray();
    ASSERT_EQ(a.size(), b.size()) << "step " << step;
    for (int i = 0; i < a.size(); ++i) {
      ASSERT_EQ(sides[0].index_of(a[i].m_pProxy0), sides[1].index_of(b[i].m_pProxy0)) << "step " << step << ", pair " << i;
      ASSERT_EQ(sides[0].index_of(a[i].m_pProxy1), sides[1].index_of(b[i].m_pProxy1)) << "step " << step << ", pair " << i;
    }
    for (size_t p = 0; p < sides[0].proxies.size(); ++p) {
      const PartnerList& pa = sides[0].proxies[p]->partners;
      const PartnerList& pb = sides[1].proxies[p]->partners;
      ASSERT_EQ(pa.size(), pb.size()) << "step " << step << ", proxy " << p;
      for (size_t i = 0; i < pa.size(); ++i)
        ASSERT_EQ(sides[0].index_of(pa[i].other), sides[1].index_of(pb[i].other)) << "step " << step << ", proxy " << p;
    }
  };
  size_t most_partners = 0;
  for (int step = 0; step < 150; ++step) {
    for (size_t i = first_bullet; i < sides[0].proxies.size(); ++i) {
      // A bullet's step: a quarter unit or more, so it leaves its fat bounds most steps.
      const btVector3 move(lattice(6), lattice(1), lattice(6));
      for (Side& s : sides) {
        Proxy* p = s.proxies[i];
        s.broadphase.setAabb(p, p->m_aabbMin + move, p->m_aabbMax + move, nullptr);
      }
    }
    for (Side& s : sides) s.broadphase.calculateOverlappingPairs(nullptr);
    expect_same_pairs(step);
    if (HasFatalFailure()) return;
    for (size_t i = first_bullet; i < sides[0].proxies.size(); ++i)
      most_partners = std::max(most_partners, sides[0].proxies[i]->partners.size());
  }
  EXPECT_GE(most_partners, 4u) << "bullets never crowded: the walk order was hardly tested";
  for (Side& s : sides)
    for (Proxy* p : s.proxies) s.broadphase.destroyProxy(p, nullptr);
}


// Candidates a sweep hands over, as a set (the grids and the walks meet them in other orders).
struct Collect : btBroadphaseRayCallback {
  std::set<const btBroadphaseProxy*> met;
  bool process(const btBroadphaseProxy* p) override {
    met.insert(p);
    return true;
  }
};

// A body flung a long way in one step, or given a bound that is not a number on one side,
// would cover up to millions of cells (entering them all hung the step). It is kept out of its
// grid, and while it is out, partner searches and sweeps walk that kind's tree: they find
// what the walks find, before, during and after, as the body shrinks back to a bullet's size.
TEST(BroadphasePartners, ABodyCoveringTooManyCellsIsFoundByWalksUntilItShrinksBack) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* what;
    btVector3 lo, hi;
  } wide_boxes[] = {
      {"flung along the floor", btVector3(-1e6f, 0, -1e6f), btVector3(1e6f, 1, 1e6f)},
      {"no number below on x", btVector3(nan, 0, 0), btVector3(20, 1, 1)},
  };
  for (const auto& wide : wide_boxes) {
    SCOPED_TRACE(wide.what);
    std::array<Side, 2> sides;
    sides[1].broadphase.set_partners_from_grids(false);
    std::array<uint32_t, 32> masks;
    masks.fill(0xFFFFFFFFu);
    for (Side& s : sides) s.broadphase.set_layer_masks(masks);
    auto add = [&](ProxyKind kind, const btVector3& lo, const btVector3& hi) {
      for (Side& s : sides) {
        auto b = std::make_unique<Body>();
        b->tag = {kind, 0, 0};
        b->object.setUserPointer(&b->tag);
        s.proxies.push_back(static_cast<Proxy*>(s.broadphase.createProxy(lo, hi, 0, &b->object, 1, -1, nullptr)));
        s.bodies.push_back(std::move(b));
      }
    };
    const btVector3 half(0.25f, 0.25f, 0.25f);
    for (int i = 0; i < 6; ++i) add(ProxyKind::MovingSolid, btVector3(4.f * i, 0, 2), btVector3(4.f * i + 1, 2, 3));
    for (int i = 0; i < 6; ++i) add(ProxyKind::Dynamic, btVector3(3.f * i, 0.5f, 0) - half, btVector3(3.f * i, 0.5f, 0) + half);
    const size_t body = sides[0].proxies.size() - 1;
    for (int step = 0; step < 3; ++step) {
      SCOPED_TRACE(step);
      for (Side& s : sides) {
        Proxy* p = s.proxies[body];
        const btVector3 at(14.f + step, 0.5f, 0);  // a bullet's place before and after
        if (step == 1)
          s.broadphase.setAabb(p, wide.lo, wide.hi, nullptr);
        else
          s.broadphase.setAabb(p, at - half, at + half, nullptr);
        for (size_t i = 0; i + 1 < s.proxies.size(); ++i) {
          Proxy* q = s.proxies[i];
          s.broadphase.setAabb(q, q->m_aabbMin + btVector3(0, 0, 0.5f), q->m_aabbMax + btVector3(0, 0, 0.5f), nullptr);
        }
        s.broadphase.calculateOverlappingPairs(nullptr);
      }
      for (size_t p = 0; p < sides[0].proxies.size(); ++p) {
        const PartnerList& pa = sides[0].proxies[p]->partners;
        const PartnerList& pb = sides[1].proxies[p]->partners;
        ASSERT_EQ(pa.size(), pb.size()) << "proxy " << p;
        for (size_t i = 0; i < pa.size(); ++i)
          EXPECT_EQ(sides[0].index_of(pa[i].other), sides[1].index_of(pb[i].other)) << "proxy " << p;
      }
      // A sweep through the grids against the walk of every tree.
      const btVector3 from(-2, 0.5f, 0), to(16, 0.5f, 4);
      LayeredBroadphase& bp = sides[0].broadphase;
      Collect by_grids, by_walks;
      for (Collect* c : {&by_grids, &by_walks}) LayeredBroadphase::set_ray(*c, from, to);
      bp.sweep_test(from, to, by_grids, ~0u, kSolidKinds, -half, half);
      bp.ray_test_kinds(from, to, by_walks, ~0u, kSolidKinds, -half, half);
      EXPECT_EQ(by_grids.met, by_walks.met);
      if (step == 1 && wide.lo.x() == wide.lo.x()) {
        EXPECT_EQ(by_grids.met.count(sides[0].proxies[body]), 1u) << "the sweep passes through the wide body";
      }
    }
    for (Side& s : sides)
      for (Proxy* p : s.proxies) s.broadphase.destroyProxy(p, nullptr);
  }
}

}  // namespace
}  // namespace ff::physics_detail
