// Contact rules of the 3D world: which pairs give trigger begin/end and collision begin.
//
// Each pair keeps one "touching" bit; a pass over the pairs after the step compares it with
// what is true now and queues an event only where it changed. Pairs in which neither side
// moved are skipped (their bit is as it was), so a still crowd inside a trigger costs a flag
// test per pair.
//  - Solid pairs: the library refreshes their contact manifolds in the step; touching means a
//    manifold point within a hair of zero distance.
//  - Trigger pairs: the library never builds manifolds for them (near_callback skips them).
//    Touching is an exact overlap test of the two shapes at this step's poses
//    (shapes_touch), which costs no memory per pair and keeps nothing stale: a persistent
//    manifold kept old points that still read as overlapping after the shapes had passed
//    through each other, and cost a few hundred bytes per pair that a crowd walking through
//    trigger zones touched every step.
// Pitfall: the broadphase pairs colliders whose bounds overlap; that is not contact. A sphere
// near a box corner whose bounds overlap but whose shapes do not stays silent.
#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include "platform/physics/bullet/bullet_convert.h"
#include "platform/physics/bullet/world_internal.h"

namespace ff {

using physics_detail::ColliderRecord;
using physics_detail::kPairTouching;
using physics_detail::to_ff;

namespace {

// Solids count as touching a little before they overlap: the solver keeps resting bodies a
// hair apart, and a swept fast body is stopped just short of what it hits.
constexpr float kSolidTouchSlop = 0.01f;

const btCollisionObject* client(const btBroadphaseProxy* p) { return static_cast<const btCollisionObject*>(p->m_clientObject); }

const physics_detail::Proxy& proxy(const btBroadphaseProxy* p) { return *static_cast<const physics_detail::Proxy*>(p); }

bool is_trigger_proxy(const btBroadphaseProxy* p) { return physics_detail::kind_is_trigger(proxy(p).kind); }

// Whether the proxy's collider moved this step: static and kinematic ones say so themselves,
// dynamic bodies are asked (the library keeps their sleep state).
bool moved_this_step(const btBroadphaseProxy* p) {
  const physics_detail::Proxy& q = proxy(p);
  return q.kind == physics_detail::ProxyKind::Dynamic ? client(p)->isActive() : q.awake;
}

const ColliderRecord& record_of_proxy(const btBroadphaseProxy* p) { return static_cast<const ColliderRecord&>(*proxy(p).tag); }

}  // namespace

void PhysicsWorld::Impl::near_callback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                                       const btDispatcherInfo& info) {
  if (is_trigger_proxy(pair.m_pProxy0) || is_trigger_proxy(pair.m_pProxy1)) return;
  btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

void PhysicsWorld::Impl::emit(ContactKind kind, const ColliderRecord& a, const ColliderRecord& b) {
  ContactEvent e;
  e.kind = kind;
  e.a = handle_of(a);
  e.b = handle_of(b);
  e.user_a = a.user;
  e.user_b = b.user;
  events.push_back(e);
}

void PhysicsWorld::Impl::pair_dropping(btBroadphasePair& pair) {
  if (!(pair.m_internalTmpValue & kPairTouching)) return;
  pair.m_internalTmpValue &= ~kPairTouching;
  const ColliderRecord& a = record_of(client(pair.m_pProxy0));
  const ColliderRecord& b = record_of(client(pair.m_pProxy1));
  if (a.trigger || b.trigger) emit(ContactKind::TriggerEnd, a, b);
}

void PhysicsWorld::Impl::update_contacts() {
  btBroadphasePairArray& pairs = broadphase.getOverlappingPairCache()->getOverlappingPairArray();
  for (int i = 0; i < pairs.size(); ++i) {
    btBroadphasePair& pair = pairs[i];
    if (!moved_this_step(pair.m_pProxy0) && !moved_this_step(pair.m_pProxy1)) continue;
    const bool trigger_pair = is_trigger_proxy(pair.m_pProxy0) || is_trigger_proxy(pair.m_pProxy1);
    const ColliderRecord& a = record_of_proxy(pair.m_pProxy0);
    const ColliderRecord& b = record_of_proxy(pair.m_pProxy1);

    bool touching = false;
    if (trigger_pair) {
      touching = physics_detail::shapes_touch(proxy(pair.m_pProxy0).shape, proxy(pair.m_pProxy1).shape);
    } else if (pair.m_algorithm) {
      manifold_scratch.resize(0);
      pair.m_algorithm->getAllContactManifolds(manifold_scratch);
      for (int m = 0; m < manifold_scratch.size() && !touching; ++m) {
        const btPersistentManifold* manifold = manifold_scratch[m];
        for (int c = 0; c < manifold->getNumContacts(); ++c)
          if (manifold->getContactPoint(c).getDistance() <= kSolidTouchSlop) {
            touching = true;
            break;
          }
      }
    }
    const bool was = pair.m_internalTmpValue & kPairTouching;
    if (touching == was) continue;
    pair.m_internalTmpValue = touching ? (pair.m_internalTmpValue | kPairTouching) : (pair.m_internalTmpValue & ~kPairTouching);

    if (trigger_pair) {
      emit(touching ? ContactKind::TriggerBegin : ContactKind::TriggerEnd, a, b);
      continue;
    }
    if (!touching) continue;  // solids parting report nothing
    ContactEvent e;
    e.kind = ContactKind::CollisionBegin;
    e.a = handle_of(a);
    e.b = handle_of(b);
    e.user_a = a.user;
    e.user_b = b.user;
    e.relative_velocity = a.velocity_before_step - b.velocity_before_step;
    e.first_contact = static_cast<uint32_t>(contacts.size());
    for (int m = 0; m < manifold_scratch.size(); ++m) {
      const btPersistentManifold* manifold = manifold_scratch[m];
      // The manifold's normal points from its body 1 toward its body 0.
      const float flip = manifold->getBody0() == a.object.get() ? 1.0f : -1.0f;
      for (int c = 0; c < manifold->getNumContacts(); ++c) {
        const btManifoldPoint& pt = manifold->getContactPoint(c);
        if (pt.getDistance() > kSolidTouchSlop) continue;
        ContactPoint cp;
        cp.point = to_ff((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
        cp.normal = to_ff(pt.m_normalWorldOnB) * flip;
        cp.separation = pt.getDistance();
        contacts.push_back(cp);
      }
    }
    e.contact_count = static_cast<uint32_t>(contacts.size()) - e.first_contact;
    events.push_back(e);
  }
}

}  // namespace ff
