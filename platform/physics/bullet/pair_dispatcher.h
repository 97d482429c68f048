// The library's collision dispatcher, with its pass over the pair table done by us: the pairs in
// the table's order and, for each, the library's very calls in the library's order (whether the
// two objects need a collision, their wrappers, the pair's algorithm found once and kept, its
// contact result, the algorithm's collision test). What we add is looking ahead: the pairs'
// proxies, collision objects, shapes and algorithms lie scattered over the heap (a thousand
// bullets' pairs, created and dropped as they fly), and the library's walk met each of them as a
// cache miss, one after the other. Ours asks for them a few pairs ahead, in stages, each stage
// reading what the one before asked for.
// One call is passed over: the library's sphere test on two spheres whose manifold holds no
// points and that lie further apart than their radii, which would empty the empty manifold and
// return (most bullet pairs, most steps: their fat bounds meet long before they do). The same
// distance and radii, in the same float operations, tell it (spheres_apart).
//
// The walk is the library's only where it would run the plain pair loop: a pair table of ours
// (it keeps the library's loop), pairs not asked to be sorted, and the library's own near
// callback. Anything else goes to the library's pass unchanged.
#pragma once
#include <btBulletCollisionCommon.h>

namespace ff::physics_detail {

class PairDispatcher final : public btCollisionDispatcher {
 public:
  explicit PairDispatcher(btCollisionConfiguration* config) : btCollisionDispatcher(config) {}

  void dispatchAllCollisionPairs(btOverlappingPairCache* pairs, const btDispatcherInfo& info,
                                 btDispatcher* dispatcher) override;

  // Tests turn it off to compare with the library's own pass.
  void set_own_pass(bool on) { own_pass_ = on; }

 private:
  // What the look-ahead found of a pair whose algorithm is the library's sphere test: the
  // algorithm and its manifold.
  struct SphereHint {
    const btCollisionAlgorithm* algorithm = nullptr;
    const btPersistentManifold* manifold = nullptr;
  };
  static constexpr int kHints = 32;

  void dispatch_pair(btBroadphasePair& pair, const btDispatcherInfo& info, const SphereHint& hint);
  void prefetch_shapes_and_manifolds(const btBroadphasePair& pair, SphereHint& hint);
  static bool spheres_apart(const btBroadphasePair& pair, const SphereHint& hint);

  btManifoldArray manifolds_;  // prefetch_shapes_and_manifolds: the pair's manifolds
  SphereHint hints_[kHints];   // by pair index, kHints apart
  bool own_pass_ = true;
};

}  // namespace ff::physics_detail
