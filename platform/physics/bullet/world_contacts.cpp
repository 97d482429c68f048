// Contact rules of the 3D world: which pairs give trigger begin/end and collision begin.
//
// Each pair keeps one "touching" bit; a pass after the step compares it with what is true now
// and queues an event only where it changed. Pairs in which neither side moved are skipped
// (their bit is as it was), so a still crowd inside a trigger costs nothing.
//  - Solid pairs (in the library's pair table): the library refreshes their contact manifolds
//    in the step; touching means a manifold point within a hair of zero distance.
//  - Trigger pairs (only in the broadphase's partner lists): reached from each collider that
//    moved, and decided by an exact overlap test of the two shapes at this step's poses
//    (shapes_touch). Nothing is kept per pair but the bit: the library's persistent manifolds
//    cost a few hundred bytes a pair, kept old points that still read as overlapping after
//    the shapes had passed through each other, and had to be walked every step.
// Pitfall: the broadphase pairs colliders whose bounds overlap; that is not contact. A sphere
// near a box corner whose bounds overlap but whose shapes do not stays silent.
#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include "platform/physics/bullet/bullet_convert.h"
#include "platform/physics/bullet/world_internal.h"

namespace ff {

using physics_detail::ColliderRecord;
using physics_detail::kPairTouching;
using physics_detail::Proxy;
using physics_detail::to_ff;

namespace {

// Solids count as touching a little before they overlap: the solver keeps resting bodies a
// hair apart, and a swept fast body is stopped just short of what it hits.
constexpr float kSolidTouchSlop = 0.01f;

const Proxy& proxy(const btBroadphaseProxy* p) { return *static_cast<const Proxy*>(p); }
const ColliderRecord& record_of_proxy(const Proxy& p) { return static_cast<const ColliderRecord&>(*p.tag); }

// Whether the proxy's collider moved this step: static and kinematic ones say so themselves,
// dynamic bodies are asked (the library keeps their sleep state).
bool moved_this_step(const Proxy& p) {
  return p.kind == physics_detail::ProxyKind::Dynamic ? static_cast<const btCollisionObject*>(p.m_clientObject)->isActive()
                                                      : p.awake;
}

// Whether p's pair with this partner is a trigger pair, read from p and the list alone.
bool trigger_pair(const Proxy& p, const physics_detail::Partner& e) {
  return physics_detail::kind_is_trigger(p.kind) || physics_detail::kind_is_trigger(e.kind);
}

}  // namespace

void PhysicsWorld::Impl::emit(ContactKind kind, const ColliderRecord& a, const ColliderRecord& b) {
  ContactEvent e;
  e.kind = kind;
  e.a = handle_of(a);
  e.b = handle_of(b);
  e.user_a = a.user;
  e.user_b = b.user;
  events.push_back(e);
}

void PhysicsWorld::Impl::trigger_pair_dropping(const Proxy& a, const Proxy& b, bool touching) {
  if (!touching) return;
  const bool a_first = a.id < b.id;
  emit(ContactKind::TriggerEnd, record_of_proxy(a_first ? a : b), record_of_proxy(a_first ? b : a));
}

void PhysicsWorld::Impl::update_contacts() {
  update_solid_contacts();
  for (Proxy* p : awake_bodies) update_trigger_contacts(*p);
  // Static and kinematic colliders that moved: their trigger pairs, and then they count as
  // standing still until moved again (skipped by the next passes), all while their proxies are
  // at hand (their records are not read). A pair of two movers may be looked at twice; the
  // second look changes nothing. Read ahead: the proxy, then its partners' shapes.
  constexpr size_t kProxiesAhead = 16, kPartnersAhead = 8;
  const size_t n = activated.size();
  for (size_t i = 0; i < n; ++i) {
    if (i + kProxiesAhead < n)
      if (const Proxy* ahead = activated[i + kProxiesAhead].proxy) {  // its kind, flags, id and shape, and its partners
        __builtin_prefetch(&ahead->kind);
        __builtin_prefetch(&ahead->partners);
      }
    if (i + kPartnersAhead < n)
      if (const Proxy* ahead = activated[i + kPartnersAhead].proxy)
        for (const physics_detail::Partner& e : ahead->partners)
          if (trigger_pair(*ahead, e)) prefetch_lines(&e.other->shape, 1);
    Proxy* p = activated[i].proxy;
    if (!p) continue;  // it left the world
    update_trigger_contacts(*p);
    if (p->bodies_awake) {
      p->bodies_awake = false;
      static_cast<btCollisionObject*>(p->m_clientObject)->forceActivationState(ISLAND_SLEEPING);
    }
    p->awake = false;
  }
  activated.clear();
}

void PhysicsWorld::Impl::update_trigger_contacts(Proxy& p) {
  for (size_t i = 0; i < p.partners.size(); ++i) {
    const physics_detail::Partner& e = p.partners[i];
    if (!trigger_pair(p, e)) continue;
    const Proxy& q = *e.other;
    // A pair whose both sides moved is left to the side with the smaller id while that one
    // has yet to be looked at.
    if (moved_this_step(q) && q.id < p.id) continue;  // (a still q is not asked its id)
    const bool touching = physics_detail::shapes_touch(p.shape, q.shape);
    if (touching == e.touching) continue;
    physics_detail::LayeredBroadphase::set_touching(p, i, touching);
    const bool p_first = p.id < q.id;
    emit(touching ? ContactKind::TriggerBegin : ContactKind::TriggerEnd, record_of_proxy(p_first ? p : q),
         record_of_proxy(p_first ? q : p));
  }
}

void PhysicsWorld::Impl::update_solid_contacts() {
  btBroadphasePairArray& pairs = broadphase.getOverlappingPairCache()->getOverlappingPairArray();
  for (int i = 0; i < pairs.size(); ++i) {
    btBroadphasePair& pair = pairs[i];
    if (!moved_this_step(proxy(pair.m_pProxy0)) && !moved_this_step(proxy(pair.m_pProxy1))) continue;
    const ColliderRecord& a = record_of_proxy(proxy(pair.m_pProxy0));
    const ColliderRecord& b = record_of_proxy(proxy(pair.m_pProxy1));

    bool touching = false;
    if (pair.m_algorithm) {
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
