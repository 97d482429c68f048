#include "platform/physics/bullet/island_pass.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <typeinfo>
#include "platform/physics/bullet/island_sort.h"
#include "platform/core/prefetch.h"
#include "platform/physics/bullet/swept_dynamics_world.h"

namespace ff::physics_detail {
namespace {

bool finite(btScalar x) { return std::fabs(x) <= FLT_MAX; }  // false for infinities and NaN
bool finite(const btVector3& v) { return finite(v.x()) && finite(v.y()) && finite(v.z()); }
bool zero(const btVector3& v) { return v.x() == 0 && v.y() == 0 && v.z() == 0; }

// The passes read colliders scattered in memory, a thousand of them, which do not stay in the
// cache from one pass to the next: they ask for them some entries ahead.
constexpr int kAhead = 8;

// A collider's flags, island, sleep state and kind lie in its first lines.
void prefetch_object(const btCollisionObject* object) { prefetch_lines(object, 5); }

// What the settling of a body reads beyond its first lines (its kind read by now).
void prefetch_body(const btCollisionObject* object) {
  if (const btRigidBody* body = btRigidBody::upcast(object)) {
    __builtin_prefetch(&body->getInvInertiaTensorWorld());
    __builtin_prefetch(&body->getLinearVelocity());
    __builtin_prefetch(&body->getTotalForce());
    __builtin_prefetch(&body->getInvInertiaDiagLocal());
  }
}

// A manifold's bodies and count of points lie in its last bytes, after its cache of points.
void prefetch_manifold(const btPersistentManifold* manifold) {
  const char* end = reinterpret_cast<const char*>(manifold) + sizeof(btPersistentManifold);
  __builtin_prefetch(end - 8);
  __builtin_prefetch(end - 48);
}

}  // namespace

void SweptDynamicsWorld::solveConstraints(btContactSolverInfo& info) {
  if (!own_island_pass_ || !IslandPass::applies(*this)) {
    btDiscreteDynamicsWorld::solveConstraints(info);
    return;
  }
  m_sortedConstraints.resize(0);  // the library's joint list, sorted by island: empty here
  islands_.solve(*this, *m_constraintSolver, info);
}

bool IslandPass::applies(btDiscreteDynamicsWorld& world) {
  return world.getNumConstraints() == 0 && world.getSimulationIslandManager()->getSplitIslands() &&
         !world.getDispatchInfo().m_deterministicOverlappingPairs;
}

void IslandPass::solve(btDiscreteDynamicsWorld& world, btConstraintSolver& solver, btContactSolverInfo& info) {
  btDispatcher& dispatcher = *world.getDispatcher();
  btCollisionObjectArray& objects = world.getCollisionObjectArray();
  btUnionFind& islands = world.getSimulationIslandManager()->getUnionFind();
  btIDebugDraw* drawer = world.getDebugDrawer();
  // Only the library's own sequential impulse solver is known well enough to settle bodies for.
  settle_untouched_ = typeid(solver) == typeid(btSequentialImpulseConstraintSolver) && finite(info.m_timeStep);

  solver.prepareSolve(world.getNumCollisionObjects(), dispatcher.getNumManifolds());
  order_entries(islands);
  settle_sleep(islands, objects);
  gather_manifolds(dispatcher, objects.size());
  sort_like_library(manifolds_.data(), static_cast<int>(manifolds_.size()),
                    [](const KeyedManifold& a, const KeyedManifold& b) { return a.island < b.island; });

  const int n = islands.getNumElements();
  const btElement* entries = n > 0 ? &islands.getElement(0) : nullptr;
  const size_t manifold_count = manifolds_.size();
  size_t first_manifold = 0;
  batch_bodies_.clear();
  batch_manifolds_.clear();
  batch_left_out_.clear();
  batch_count_ = 0;
  for (int start = 0, end = 0; start < n; start = end) {
    const int island = entries[start].m_id;
    bool asleep = true;
    for (end = start; end < n && entries[end].m_id == island; ++end) {
      if (end + kAhead < n) prefetch_object(objects[entries[end + kAhead].m_sz]);
      if (end + kAhead / 2 < n) prefetch_body(objects[entries[end + kAhead / 2].m_sz]);
      if (objects[entries[end].m_sz]->isActive()) asleep = false;
    }
    size_t last_manifold = first_manifold;
    if (first_manifold < manifold_count && manifolds_[first_manifold].island == island)
      while (last_manifold < manifold_count && manifolds_[last_manifold].island == island) ++last_manifold;
    if (!asleep) {
      for (int k = start; k < end; ++k) {
        btCollisionObject* body = objects[entries[k].m_sz];
        if (settle_untouched_ && !touched(*body) && settles_untouched(*body, info.m_timeStep))
          settle_untouched_body(*static_cast<btRigidBody*>(body), info);
        else
          batch_bodies_.push_back(body);
      }
      for (size_t m = first_manifold; m < last_manifold; ++m) {
        const KeyedManifold& k = manifolds_[m];
        if (k.handed)
          batch_manifolds_.push_back(k.manifold);
        else if (k.names_kinematic)
          batch_left_out_.push_back(k.manifold);
      }
      batch_count_ += static_cast<int>(last_manifold - first_manifold);
      if (info.m_minimumSolverBatchSize <= 1 || batch_count_ > info.m_minimumSolverBatchSize)
        hand_over(solver, info, drawer, &dispatcher);
    }
    first_manifold = last_manifold;
  }
  hand_over(solver, info, drawer, &dispatcher);  // what is left, however little (the library's last call)
  solver.allSolved(info, drawer);
}

void IslandPass::order_entries(btUnionFind& islands) {
  const int n = islands.getNumElements();
  if (n == 0) return;
  btElement* entries = &islands.getElement(0);
  // A find may shorten the paths of later entries but never changes an entry already given its
  // root, so each entry's root is final once written.
  bool ascending = true;
  for (int i = 0; i < n; ++i) {
    entries[i].m_id = islands.find(i);
    if (i > 0 && entries[i - 1].m_id >= entries[i].m_id) ascending = false;
  }
  // Distinct keys in ascending order: the one order any sort leaves, the library's included.
  if (!ascending) sort_like_library(entries, n, [](const btElement& a, const btElement& b) { return a.m_id < b.m_id; });
}

void IslandPass::settle_sleep(btUnionFind& islands, btCollisionObjectArray& objects) {
  const int n = islands.getNumElements();
  const btElement* entries = n > 0 ? &islands.getElement(0) : nullptr;
  for (int start = 0, end = 0; start < n; start = end) {
    const int island = entries[start].m_id;
    for (end = start + 1; end < n && entries[end].m_id == island;) ++end;
    bool all_sleeping = true;
    for (int k = start; k < end && k + kAhead < n; ++k) prefetch_object(objects[entries[k + kAhead].m_sz]);
    for (int k = start; k < end && all_sleeping; ++k) {
      const btCollisionObject& body = *objects[entries[k].m_sz];
      const int state = body.getActivationState();
      if (body.getIslandTag() == island && (state == ACTIVE_TAG || state == DISABLE_DEACTIVATION)) all_sleeping = false;
    }
    for (int k = start; k < end; ++k) {
      btCollisionObject& body = *objects[entries[k].m_sz];
      if (body.getIslandTag() != island) continue;
      if (all_sleeping) {
        body.setActivationState(ISLAND_SLEEPING);
      } else if (body.getActivationState() == ISLAND_SLEEPING) {
        body.setActivationState(WANTS_DEACTIVATION);
        body.setDeactivationTime(0.f);
      }
    }
  }
}

void IslandPass::gather_manifolds(btDispatcher& dispatcher, int object_count) {
  manifolds_.clear();
  if (++stamp_ == 0) {  // wrapped: no old stamp may match the new one
    std::fill(stamps_.begin(), stamps_.end(), 0u);
    stamp_ = 1;
  }
  if (stamps_.size() < static_cast<size_t>(object_count)) stamps_.resize(static_cast<size_t>(object_count), 0u);
  const int count = dispatcher.getNumManifolds();
  btPersistentManifold** all = count > 0 ? dispatcher.getInternalManifoldPointer() : nullptr;
  for (int i = 0; i < count; ++i) {
    if (i + kAhead < count) prefetch_manifold(all[i + kAhead]);
    if (i + kAhead / 2 < count) {
      prefetch_object(all[i + kAhead / 2]->getBody0());
      prefetch_object(all[i + kAhead / 2]->getBody1());
    }
    btPersistentManifold* manifold = all[i];
    const btCollisionObject* a = manifold->getBody0();
    const btCollisionObject* b = manifold->getBody1();
    if (!((a && a->getActivationState() != ISLAND_SLEEPING) || (b && b->getActivationState() != ISLAND_SLEEPING)))
      continue;
    // A kinematic collider does not join islands, but wakes what it touches.
    if (a->isKinematicObject() && a->getActivationState() != ISLAND_SLEEPING && a->hasContactResponse()) b->activate();
    if (b->isKinematicObject() && b->getActivationState() != ISLAND_SLEEPING && b->hasContactResponse()) a->activate();
    if (!dispatcher.needsResponse(a, b)) continue;
    const int island = a->getIslandTag() >= 0 ? a->getIslandTag() : b->getIslandTag();
    const bool handed =
        manifold->getNumContacts() > 0 || !quiet(*a, island, object_count) || !quiet(*b, island, object_count);
    manifolds_.push_back({island, handed, a->isKinematicObject() || b->isKinematicObject(), manifold});
    if (handed) {
      stamp(*a);
      stamp(*b);
    }
  }
}

bool IslandPass::quiet(const btCollisionObject& object, int island, int object_count) {
  if (object.getCompanionId() >= 0) return false;  // the solver would take it for one it set up already
  // Whatever is neither a body with mass nor a kinematic body shares the solver's one fixed body
  // (the colliders that are no bodies at all, in the world's list or not, among them).
  const btRigidBody* body = btRigidBody::upcast(&object);
  if (!body || (body->getInvMass() == 0 && !body->isKinematicObject())) return true;
  const int index = object.getWorldArrayIndex();
  if (index < 0 || index >= object_count) return false;
  if (object.isStaticOrKinematicObject())
    return body->isKinematicObject() && body->getInvMass() == 0 && settles_kinematic(*body);
  // A body of the batch is set up with it (or settled here with it) whatever names it.
  return body->getInvMass() != 0 && object.getIslandTag() == island;
}

void IslandPass::settle_left_out_kinematics(const btContactSolverInfo& info) {
  if (batch_left_out_.empty()) return;
  if (++batch_stamp_ == 0) {
    std::fill(batch_stamps_.begin(), batch_stamps_.end(), 0u);
    batch_stamp_ = 1;
  }
  if (batch_stamps_.size() < stamps_.size()) batch_stamps_.resize(stamps_.size(), 0u);
  // Whether the collider is a kinematic body not yet set up in this batch (and from now on it is).
  const auto first_time = [&](const btCollisionObject* object) {
    const auto i = static_cast<size_t>(object->getWorldArrayIndex());
    if (!object->isKinematicObject() || !btRigidBody::upcast(object) || i >= batch_stamps_.size() ||
        batch_stamps_[i] == batch_stamp_)
      return false;
    batch_stamps_[i] = batch_stamp_;
    return true;
  };
  for (const btPersistentManifold* m : batch_manifolds_) {
    first_time(m->getBody0());  // the solver sets these up itself
    first_time(m->getBody1());
  }
  for (const btPersistentManifold* m : batch_left_out_)
    for (const btCollisionObject* object : {m->getBody0(), m->getBody1()})
      if (first_time(object)) settle_kinematic_body(*btRigidBody::upcast(const_cast<btCollisionObject*>(object)), info);
}

void IslandPass::hand_over(btConstraintSolver& solver, const btContactSolverInfo& info, btIDebugDraw* drawer,
                           btDispatcher* dispatcher) {
  // None of them is named by a manifold handed over: before or after the solver is all one.
  settle_left_out_kinematics(info);
  solver.solveGroup(batch_bodies_.empty() ? nullptr : batch_bodies_.data(), static_cast<int>(batch_bodies_.size()),
                    batch_manifolds_.empty() ? nullptr : batch_manifolds_.data(),
                    static_cast<int>(batch_manifolds_.size()), nullptr, 0, info, drawer, dispatcher);
  batch_bodies_.clear();
  batch_manifolds_.clear();
  batch_left_out_.clear();
  batch_count_ = 0;
}

// What the sequential impulse solver does to a body of its batch that no row touches (no joint,
// and no manifold with contact points names it): it sets up a solver body (velocities copied, the step's impulses of the applied force
// and torque, (force * inverse mass) * step and (torque * inverse world inertia) * step, and
// with the default gyroscopic flag the gyroscopic impulse added to the second), changes nothing
// of it (only contact and joint rows do), and writes back the velocity plus its change (+0),
// plus the force's impulse; the spin plus its change (+0), plus the torque's impulse; and, with
// split impulses, the pose it copied, which no push velocity moved.
//
// The velocity is computed here with those very operations in that order (each float operation
// gives the same bits in any order-preserving code: no fused operations on this target, and the
// compiler may not drop the "+0", which turns -0 into +0). The spin is not computed: with zero
// spin and zero torque it is +0 whatever the gyroscopic impulse is, as long as that impulse is a
// zero too (+0 plus any zero is +0), and it is:
//  - the rotation the impulse reads from the basis is finite for a basis of entries within +-2:
//    when the trace is positive the root taken is of more than 1; otherwise the root is of
//    1 + m_ii - m_jj - m_kk with m_ii the largest diagonal entry, which is at least
//    1 - trace / 3 >= 1 (less a few float roundings of numbers under 8);
//  - a finite rotation turns the zero spin into a zero spin in body space; the inertia in body
//    space is the inverse of the body's local inverse inertia (0 where that is 0), so within
//    1e12 when each of those is 0 or at least 1e-12; the residual (step times spin cross
//    inertia times spin) is then zero, the Jacobian is the inertia (zero skew parts), its
//    determinant is finite (under 1e36), and the solve multiplies zeros by finite numbers;
//  - the spin that comes out is zero, turned back by the finite rotation it stays zero, and
//    less the (zero) spin it is a zero; the torque's impulse is zero times the finite world
//    inverse inertia times the finite step, a zero.
// The other gyroscopic forms are left to the solver, and so is any body with a number outside
// those bounds, a non-finite velocity or force (whose NaN bits could depend on operand order),
// or no inverse mass.
bool settles_untouched(const btCollisionObject& object, btScalar time_step) {
  const btRigidBody* body = btRigidBody::upcast(&object);
  if (!body || body->getInvMass() == 0 || !finite(time_step)) return false;
  if (body->getFlags() & (BT_ENABLE_GYROSCOPIC_FORCE_EXPLICIT | BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_WORLD)) return false;
  if (!zero(body->getAngularVelocity()) || !zero(body->getTotalTorque())) return false;
  if (!finite(body->getLinearVelocity()) || !finite(body->getTotalForce()) || !finite(body->getInvMass())) return false;
  const btMatrix3x3& basis = body->getWorldTransform().getBasis();
  const btMatrix3x3& inverse_inertia = body->getInvInertiaTensorWorld();
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c)
      if (!(std::fabs(basis[r][c]) <= 2) || !finite(inverse_inertia[r][c])) return false;
    const btScalar local = body->getInvInertiaDiagLocal()[r];
    if (local != 0 && !(std::fabs(local) >= 1e-12f && finite(local))) return false;
  }
  return true;
}

void settle_untouched_body(btRigidBody& body, const btContactSolverInfo& info) {
  const btVector3 none(0, 0, 0);
  const btVector3 force_impulse = body.getTotalForce() * body.getInvMass() * info.m_timeStep;
  body.setLinearVelocity((body.getLinearVelocity() + none) + force_impulse);
  body.setAngularVelocity(none);
  if (info.m_splitImpulse) {
    const btTransform pose = body.getWorldTransform();
    body.setWorldTransform(pose);
  }
  body.setCompanionId(-1);
}

// A kinematic collider that only a manifold without contact points names is set up by the
// solver (its velocities and the step's impulses of its applied force and torque, through its
// zero inverse mass and inverse inertia; no gyroscopic impulse, which only the batch's bodies
// get), touched by no row, and written back: velocity plus its change (+0) plus the force's
// impulse, spin plus its change plus the torque's impulse, and with split impulses the pose it
// copied. The same operations here, in the same order; with finite numbers only, so no NaN's
// bits can depend on the order of an addition's operands.
bool settles_kinematic(const btRigidBody& body) {
  const btMatrix3x3& inverse_inertia = body.getInvInertiaTensorWorld();
  return finite(body.getLinearVelocity()) && finite(body.getAngularVelocity()) && finite(body.getTotalForce()) &&
         finite(body.getTotalTorque()) && finite(body.getInvMass()) && finite(inverse_inertia[0]) &&
         finite(inverse_inertia[1]) && finite(inverse_inertia[2]);
}

void settle_kinematic_body(btRigidBody& body, const btContactSolverInfo& info) {
  const btVector3 none(0, 0, 0);
  const btVector3 force_impulse = body.getTotalForce() * body.getInvMass() * info.m_timeStep;
  const btVector3 torque_impulse = body.getTotalTorque() * body.getInvInertiaTensorWorld() * info.m_timeStep;
  body.setLinearVelocity((body.getLinearVelocity() + none) + force_impulse);
  body.setAngularVelocity((body.getAngularVelocity() + none) + torque_impulse);
  if (info.m_splitImpulse) {
    const btTransform pose = body.getWorldTransform();
    body.setWorldTransform(pose);
  }
  body.setCompanionId(-1);
}

}  // namespace ff::physics_detail
