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
// Ours makes the same solver calls: the same batches, the same sleep and wake changes in the
// same order, the manifolds in the same order. Keys are read once per manifold and sorted
// alongside it by the library's own quicksort order (island_sort.h). Beyond that, work the solver
// would do to no effect is left out, with its effects (if any) made here:
//  - a manifold without contact points gives the solver no rows; all it does there is set up the
//    bodies it names. For a body of the manifold's island (in the batch anyway) or a collider
//    that is no body with mass (the solver's one fixed body) that is nothing; a kinematic body
//    is set up and written back, once per batch that names it, which settle_kinematic_body does
//    here. Such a manifold is not handed over (it still counts towards the batch size, as in the
//    library); one naming anything else (a body of another island) is.
//  - a body that no manifold handed over names is settled here rather than handed to the solver,
//    where nothing would touch it either: see settle_untouched_body.
// The solver is then given the other bodies and manifolds of the batch only, and what it
// computes for them does not depend on the ones left out (it keeps only a count of them for its
// own statistics, which the game does not read).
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
  static bool applies(btDiscreteDynamicsWorld& world);
  // The library's solveConstraints for `world`, whose joints list is empty.
  void solve(btDiscreteDynamicsWorld& world, btConstraintSolver& solver, btContactSolverInfo& info);

 private:
  struct KeyedManifold {
    int island;
    bool handed;  // given to the solver (see above); otherwise it names only quiet colliders
    // Whether it names a kinematic collider (read while gathering, where the manifold's colliders
    // are at hand: a walk that asked again would reach each through its manifold once more).
    bool names_kinematic;
    btPersistentManifold* manifold;
  };
  // The union-find's entries in the library's island order, roots found.
  static void order_entries(btUnionFind& islands);
  // Sleep and wake of whole islands, as the library decides them before the manifolds.
  static void settle_sleep(btUnionFind& islands, btCollisionObjectArray& objects);
  // The manifolds that want a response, keyed by island, waking bodies kinematic ones touch.
  void gather_manifolds(btDispatcher& dispatcher, int object_count);
  // Whether a manifold without contact points that names `object` (its island `island`) needs
  // the solver for it.
  static bool quiet(const btCollisionObject& object, int island, int object_count);
  void hand_over(btConstraintSolver& solver, const btContactSolverInfo& info, btIDebugDraw* drawer,
                 btDispatcher* dispatcher);
  // The kinematic colliders of the batch's manifolds left out, each once, unless a manifold
  // handed over names it too.
  void settle_left_out_kinematics(const btContactSolverInfo& info);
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
  std::vector<btPersistentManifold*> batch_left_out_;  // left out, naming a kinematic collider
  int batch_count_ = 0;  // manifolds of the batch, handed over or not (the library's batch size)
  // By world array index: the pass in which a manifold handed to the solver last named the body.
  std::vector<uint32_t> stamps_;
  uint32_t stamp_ = 0;
  // By world array index: the batch in which a kinematic collider was last set up.
  std::vector<uint32_t> batch_stamps_;
  uint32_t batch_stamp_ = 0;
  bool settle_untouched_ = false;
};

// Whether what the library's sequential impulse solver leaves on this body, when nothing touches
// it in the solver, is known without running it (settle_untouched_body). That needs a body whose
// spin and torque are zero and whose numbers stay small (see the proof there).
bool settles_untouched(const btCollisionObject& object, btScalar time_step);
// Leaves on `body` (settles_untouched) what the solver's set-up and write-back would.
void settle_untouched_body(btRigidBody& body, const btContactSolverInfo& info);
// Whether the solver's set-up and write-back of a kinematic collider that a manifold without
// contact points names can be made by settle_kinematic_body (its numbers are all finite).
bool settles_kinematic(const btRigidBody& body);
// What the solver leaves on a kinematic collider it sets up for a manifold and no row touches.
void settle_kinematic_body(btRigidBody& body, const btContactSolverInfo& info);

}  // namespace ff::physics_detail
