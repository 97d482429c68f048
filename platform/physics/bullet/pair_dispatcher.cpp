#include "platform/physics/bullet/pair_dispatcher.h"

#include <cmath>
#include <typeinfo>
#include <BulletCollision/CollisionDispatch/btSphereSphereCollisionAlgorithm.h>
#include "platform/physics/bullet/layered_broadphase.h"

namespace ff::physics_detail {
namespace {

// How far ahead each stage looks: the pair's proxies first, then the collision objects they
// name and the pair's algorithm, then the objects' shapes and the algorithm's manifolds.
constexpr int kProxiesAhead = 60;
constexpr int kObjectsAhead = 40;
constexpr int kShapesAhead = 20;

const btCollisionObject* object_of(const btBroadphaseProxy* proxy) {
  return static_cast<const btCollisionObject*>(proxy->m_clientObject);
}

void prefetch_proxies(const btBroadphasePair& pair) {
  __builtin_prefetch(pair.m_pProxy0);
  __builtin_prefetch(pair.m_pProxy1);
}

// What the pass reads of an object: its pose (the collision tests), its shape, its activation
// state and its collide-with settings (whether the pair needs a collision). Where those lie is the
// library's layout; a prefetch of the wrong line would cost only itself.
void prefetch_object(const btCollisionObject* object) {
  const char* at = reinterpret_cast<const char*>(object);
  __builtin_prefetch(&object->getWorldTransform().getOrigin());
  __builtin_prefetch(at + 0xc8);   // shape
  __builtin_prefetch(at + 0xf0);   // activation state
  __builtin_prefetch(at + 0x138);  // collide-with settings, to 0x153
  __builtin_prefetch(at + 0x153);
}

void prefetch_objects(const btBroadphasePair& pair) {
  prefetch_object(object_of(pair.m_pProxy0));
  prefetch_object(object_of(pair.m_pProxy1));
  if (pair.m_algorithm) __builtin_prefetch(pair.m_algorithm);
}

// A manifold's count of points, its bodies and thresholds lie after its four points; the
// collision test reads those and, most often, the first point.
void prefetch_manifold(const btPersistentManifold* manifold) {
  const char* at = reinterpret_cast<const char*>(manifold);
  const char* end = at + sizeof(btPersistentManifold);
  __builtin_prefetch(end - 48);
  __builtin_prefetch(end - 1);
  __builtin_prefetch(at + 8);
}

}  // namespace

void PairDispatcher::prefetch_shapes_and_manifolds(const btBroadphasePair& pair, SphereHint& hint) {
  __builtin_prefetch(object_of(pair.m_pProxy0)->getCollisionShape());
  __builtin_prefetch(object_of(pair.m_pProxy1)->getCollisionShape());
  hint = {};
  if (!pair.m_algorithm) return;
  // The algorithm names its manifolds only through this query (it reads, never changes them).
  manifolds_.resizeNoInitialize(0);
  pair.m_algorithm->getAllContactManifolds(manifolds_);
  for (int m = 0; m < manifolds_.size(); ++m) prefetch_manifold(manifolds_[m]);
  if (manifolds_.size() == 1 && typeid(*pair.m_algorithm) == typeid(btSphereSphereCollisionAlgorithm))
    hint = {pair.m_algorithm, manifolds_[0]};
}

// The library's sphere test first empties the pair's manifold and then, when the spheres are
// further apart than their radii (its result's closest-point allowance is 0), returns. On a
// manifold that holds no points that changes nothing, and it is what most bullet pairs come to
// (their fat bounds meet long before they do): the same distance and sum in the same float
// operations tell it here, and the library's test is not called.
bool PairDispatcher::spheres_apart(const btBroadphasePair& pair, const SphereHint& hint) {
  if (hint.algorithm != pair.m_algorithm || hint.manifold->getNumContacts() != 0) return false;
  const btCollisionObject* a = object_of(pair.m_pProxy0);
  const btCollisionObject* b = object_of(pair.m_pProxy1);
  const btCollisionShape* sa = a->getCollisionShape();
  const btCollisionShape* sb = b->getCollisionShape();
  if (sa->getShapeType() != SPHERE_SHAPE_PROXYTYPE || sb->getShapeType() != SPHERE_SHAPE_PROXYTYPE) return false;
  const btVector3& oa = a->getWorldTransform().getOrigin();
  const btVector3& ob = b->getWorldTransform().getOrigin();
  const btScalar dx = oa.x() - ob.x(), dy = oa.y() - ob.y(), dz = oa.z() - ob.z();
  const btScalar length = std::sqrt(dx * dx + dy * dy + dz * dz);
  const btScalar radii = static_cast<const btSphereShape*>(sa)->getRadius() + static_cast<const btSphereShape*>(sb)->getRadius();
  constexpr btScalar kClosestPointAllowance = 0;  // a fresh contact result's
  return length > radii + kClosestPointAllowance;
}

void PairDispatcher::dispatchAllCollisionPairs(btOverlappingPairCache* pairs, const btDispatcherInfo& info,
                                               btDispatcher* dispatcher) {
  // Our pair table keeps the library's plain loop over its pairs (it overrides neither pass);
  // sorted pairs and a near callback of someone else's are the library's business.
  if (!own_pass_ || info.m_deterministicOverlappingPairs || getNearCallback() != &defaultNearCallback ||
      dynamic_cast<PairTable*>(pairs) == nullptr) {
    btCollisionDispatcher::dispatchAllCollisionPairs(pairs, info, dispatcher);
    return;
  }
  btBroadphasePairArray& table = pairs->getOverlappingPairArray();
  // The library reads the table's size and place again after every pair: the collision tests
  // add and drop contact points, never pairs, but we read them again as it does.
  // The first pairs' hints, before their turn comes as every later pair's does.
  for (int i = 0; i < kShapesAhead && i < table.size(); ++i) prefetch_shapes_and_manifolds(table[i], hints_[i % kHints]);
  for (int i = 0; i < table.size(); ++i) {
    const int n = table.size();
    if (i + kProxiesAhead < n) prefetch_proxies(table[i + kProxiesAhead]);
    if (i + kObjectsAhead < n) prefetch_objects(table[i + kObjectsAhead]);
    if (i + kShapesAhead < n) prefetch_shapes_and_manifolds(table[i + kShapesAhead], hints_[(i + kShapesAhead) % kHints]);
    dispatch_pair(table[i], info, hints_[i % kHints]);
  }
}

// The library's default near callback, call for call.
void PairDispatcher::dispatch_pair(btBroadphasePair& pair, const btDispatcherInfo& info, const SphereHint& hint) {
  auto* a = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
  auto* b = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
  if (!needsCollision(a, b)) return;
  if (hint.algorithm && info.m_dispatchFunc == btDispatcherInfo::DISPATCH_DISCRETE && spheres_apart(pair, hint)) return;
  btCollisionObjectWrapper wrap_a(nullptr, a->getCollisionShape(), a, a->getWorldTransform(), -1, -1);
  btCollisionObjectWrapper wrap_b(nullptr, b->getCollisionShape(), b, b->getWorldTransform(), -1, -1);
  // The pair keeps its algorithm from one step to the next.
  if (!pair.m_algorithm) pair.m_algorithm = findAlgorithm(&wrap_a, &wrap_b, nullptr, BT_CONTACT_POINT_ALGORITHMS);
  if (!pair.m_algorithm) return;
  btManifoldResult result(&wrap_a, &wrap_b);
  if (info.m_dispatchFunc == btDispatcherInfo::DISPATCH_DISCRETE) {
    pair.m_algorithm->processCollision(&wrap_a, &wrap_b, info, &result);
  } else {
    const btScalar toi = pair.m_algorithm->calculateTimeOfImpact(a, b, info, &result);
    if (info.m_timeOfImpact > toi) info.m_timeOfImpact = toi;
  }
}

}  // namespace ff::physics_detail
