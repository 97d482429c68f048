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
#include <memory>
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

}  // namespace
}  // namespace ff::physics_detail
