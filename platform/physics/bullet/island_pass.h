// The library's island and solver pass (what its world does to solve a step's contacts),
// computed our way for the same result.
//
// Each step the library puts the union-find's entries in island order, lets islands fall asleep
// or wake, gathers the manifolds that want a response, sorts them by island and hands the solver
// the awake islands in batches (an island joins the open batch, and the batch goes to the solver
// once it holds more manifolds than the solver's minimum batch size; the rest goes at the end).
// A thousand bullets paid for two things there: the manifold sort, each of whose comparisons
// reaches two bodies through the manifold to learn its island, and the solver's set-up and
// write-back of every body (with the gyroscopic impulse) even for a bullet no contact touches.
//
// Ours makes the very same solver calls: the same batches, the same manifolds in the same order,
// the same sleep and wake changes in the same order. Keys are read once per manifold and sorted
// alongside it by the library's own quicksort order (island_sort.h). And a body that no manifold
// handed to the solver touches is settled here rather than handed to the solver, where nothing
// would touch it either: see settle_untouched_body. The solver is then given the other bodies of
// the batch only, and what it computes for them does not depend on which other bodies it holds.
//
// It applies only where that is the library's whole pass (applies()); anything else (joints,
// islands not split, the deterministic manifold order) is left to the library.
#pragma once
#include <cstdint>
#include <vector>
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

namespace ff::physics_detail {

class IslandPass {
 public:
  static bool applies(btDiscreteDynamicsWorld& world, const btContactSolverInfo& info);
  // The library's solveConstraints for `world`, whose joints list is empty.
  void solve(btDiscreteDynamicsWorld& world, btConstraintSolver& solver, btContactSolverInfo& info);

 private:
  struct KeyedManifold {
    int island;
    btPersistentManifold* manifold;
  };
  // The union-find's entries in the library's island order, roots found.
  static void order_entries(btUnionFind& islands);
  // Sleep and wake of whole islands, as the library decides them before the manifolds.
  static void settle_sleep(btUnionFind& islands, btCollisionObjectArray& objects);
  // The manifolds that want a response, keyed by island, waking bodies kinematic ones touch.
  void gather_manifolds(btDispatcher& dispatcher, int object_count);
  void hand_over(btConstraintSolver& solver, const btContactSolverInfo& info, btIDebugDraw* drawer,
                 btDispatcher* dispatcher);
  // A manifold may name a collider outside the world (a query's probe, index -1): it is in no
  // island, so it is never asked about.
  void stamp(const btCollisionObject& object) {
    const auto i = static_cast<size_t>(object.getWorldArrayIndex());
    if (i < stamps_.size()) stamps_[i] = stamp_;
  }
  bool touched(const btCollisionObject& object) const {
    return stamps_[static_cast<size_t>(object.getWorldArrayIndex())] == stamp_;
  }

  std::vector<KeyedManifold> manifolds_;
  std::vector<btCollisionObject*> batch_bodies_;
  std::vector<btPersistentManifold*> batch_manifolds_;
  // By world array index: the pass in which a manifold handed to the solver last named the body.
  std::vector<uint32_t> stamps_;
  uint32_t stamp_ = 0;
  bool settle_untouched_ = false;
};

// Whether what the library's sequential impulse solver leaves on this body, when nothing touches
// it in the solver, is known without running it (settle_untouched_body). That needs a body whose
// spin and torque are zero and whose numbers stay small (see the proof there).
bool settles_untouched(const btCollisionObject& object, btScalar time_step);
// Leaves on `body` (settles_untouched) what the solver's set-up and write-back would.
void settle_untouched_body(btRigidBody& body, const btContactSolverInfo& info);

}  // namespace ff::physics_detail
