// The library's dynamics world with our own sweeps for fast bodies (no tunnelling).
//
// A dynamic body that would move further than its sweep threshold in a step is swept twice per
// step, under the library's rules: before the solver, a sphere sweep along its predicted motion
// whose first blocking hit becomes a predictive contact; after the solver, the same sweep along
// its corrected motion, which is clamped at the first blocking hit. The library's own sweeps
// walk every tree of the broadphase (trigger trees and layers the body never meets included) and
// throw those candidates out one by one; a thousand bullets spent a third of their step there.
// Ours walk only the trees that can block the body: the solid kinds, on the layers its layer
// meets. And the second sweep repeats the first unless something changed in between: when the
// first found nothing and the solver left the body where it was with the velocity it had, the
// static and kinematic colliders (which do not move during the step) would give "nothing" again,
// so only the dynamic bodies, which move during the pass, are swept a second time.
// Which colliders block, which hits count and what is done with them is the library's, unchanged:
// never the body itself; layer filters both ways; only colliders with a contact response; a hit
// whose normal does not face the motion (beyond the allowed penetration) is ignored.
#pragma once
#include <vector>
#include <btBulletDynamicsCommon.h>
#include "platform/physics/bullet/island_pass.h"
#include "platform/physics/bullet/layered_broadphase.h"

namespace ff::physics_detail {

class SweptDynamicsWorld final : public btDiscreteDynamicsWorld {
 public:
  SweptDynamicsWorld(btCollisionDispatcher& dispatcher, LayeredBroadphase& broadphase, btConstraintSolver& solver,
                     btCollisionConfiguration& config);

  // The library's own, except that a removed body is found in the list of non-static bodies by
  // the slot kept in its second user index, not by a search of the whole list (a gun's bullets
  // come and go by the dozen every step). The list's order after a removal is the library's.
  void addRigidBody(btRigidBody* body) override;
  void addRigidBody(btRigidBody* body, int group, int mask) override;
  void removeRigidBody(btRigidBody* body) override;
  // The library's bounds upkeep, bit for bit and in its order, asking ahead for the objects it
  // visits and working spheres' bounds out in place (swept_world_bounds.cpp). Tests turn it off
  // to compare with the library's own pass.
  void updateAabbs() override;
  void set_own_bounds_pass(bool on) { own_bounds_pass_ = on; }

  // Whether the solver pass goes through our island pass (island_pass.h, the default) or the
  // library's own; a test runs both side by side.
  void set_own_island_pass(bool on) { own_island_pass_ = on; }
  // Whether the motion prediction hands a body its last predicted rotation again when its
  // rotation, spin and step are unchanged (swept_motion_prediction.cpp); a test turns it off.
  void set_own_motion_memo(bool on) { own_motion_memo_ = on; }

 protected:
  void predictUnconstraintMotion(btScalar dt) override;  // swept_motion_prediction.cpp
  void createPredictiveContacts(btScalar dt) override;
  void integrateTransforms(btScalar dt) override;
  void solveConstraints(btContactSolverInfo& info) override;  // island_pass.cpp

 private:
  struct Hit {
    btScalar fraction = 1;
    btVector3 normal{0, 0, 0};
    const btCollisionObject* object = nullptr;
  };
  // What the first pass saw of a body (its pose, velocities and predicted motion) and what its
  // sweep found, so the second can tell whether it would repeat them.
  struct FirstSweep {
    btTransform from, predicted;
    btVector3 linear{0, 0, 0}, angular{0, 0, 0};
    bool recorded = false;  // active and dynamic: the fields above are this step's
    bool fast = false;      // moves_fast along `predicted` (the second pass need not read the shape again)
    bool clear = false;     // swept, and nothing was in the way
  };

  // A body's last predicted rotation and what it was predicted from.
  struct MotionMemo {
    const btRigidBody* body = nullptr;
    btMatrix3x3 basis_in, basis_out;
    btVector3 spin{0, 0, 0};
    btScalar dt = 0;
  };
  bool predict_from_memo(btRigidBody& body, MotionMemo& memo, btScalar dt) const;

  // Whether a body that would end the step at `predicted` moves far enough to be swept.
  bool moves_fast(const btRigidBody& body, const btTransform& predicted) const;
  // The first blocking hit of the body's sweep sphere moved to `predicted` (rotation kept),
  // among the colliders of the kinds in `kind_mask`.
  Hit sweep(btRigidBody& body, const btTransform& predicted, uint32_t kind_mask);
  void add_predictive_contact(btRigidBody& body, const btTransform& predicted, const Hit& hit);
  void note_slot(btRigidBody& body, int size_before);  // after the library added the body
  // Asks ahead for what the passes over the bodies read of body i+kAhead (its object) and of
  // body i+kAhead/2 (its proxy, found through the object by then): the bodies lie scattered,
  // and a thousand of them do not stay in the cache from one pass to the next.
  void prefetch_ahead(int i) const;

  btCollisionDispatcher& dispatcher_;
  LayeredBroadphase& broadphase_;
  std::vector<FirstSweep> first_;  // by index in the world's list of non-static bodies
  IslandPass islands_;
  bool own_island_pass_ = true;
  bool own_bounds_pass_ = true;
  std::vector<MotionMemo> motion_memo_;  // by index in the world's list of non-static bodies
  bool own_motion_memo_ = true;
};

}  // namespace ff::physics_detail
