// The physics module in the engine: keeps the worlds in step with the scene and turns their
// contact events into component callbacks.
//
//   auto physics = ff::install_physics(engine);  // keep it; destroy it before the engine
//
// Which layers meet is the open scene's (Engine::scene_layers), taken when a scene loads and at
// install; Physics::set_layers_meet changes it for the rest of the scene.
// Each fixed step (after the components' on_fixed_step):
//   1. colliders enabled since the last step enter the world;
//   2. every non-static collider whose object or a parent of it moved has its new pose pushed
//      (one whose object stood still costs a look at the change stamps up its parents, see
//      Transform::moved_since; a static one costs nothing);
//   3. the world steps;
//   4. rigid bodies' poses are written back to their objects;
//   5. trigger begin/end and collision begin go to the components on both colliders' objects,
//      skipping inactive objects, disabled components and objects being destroyed.
// A collider disabled, deactivated or destroyed during an overlap ends it at once: the end is
// delivered right away (to both sides that are still live), before the component is gone.
//
// Ownership: install_physics() registers the component types, creates the module and returns
// it; the host owns it. The engine only points at it (services PhysicsSystem and Physics, and
// an EngineSystem); its destructor takes them off the engine and lets go of every collider, so
// destroying the module first is safe, and so is the engine freeing its objects afterwards.
// Pitfall: during a scene change nothing is delivered (the whole scene is going).
#pragma once
#include <exception>
#include <memory>
#include <vector>
#include "platform/core/engine.h"
#include "platform/physics/collision.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/physics_world_2d.h"

namespace ff {

class CharacterBody;
class Collider;
class Collider2D;
class ComponentRegistry;
class RigidBody;

class PhysicsSystem final : public EngineSystem {
 public:
  explicit PhysicsSystem(Engine& engine);
  ~PhysicsSystem() override;
  PhysicsSystem(const PhysicsSystem&) = delete;
  PhysicsSystem& operator=(const PhysicsSystem&) = delete;

  Physics& physics() { return physics_; }
  PhysicsWorld& world() { return world_; }
  PhysicsWorld2D& world_2d() { return world_2d_; }

  void fixed_step(Engine& engine, float dt) override;
  void scene_unloading(Engine& engine) override;
  void scene_loaded(Engine& engine) override;  // the scene's layer matrix (scene_layers.cpp)
  void begin_frame(Engine& engine) override;

  // --- used by the components ---
  void add(Collider& c);     // enters the world at the next flush
  void remove(Collider& c);  // leaves at once; overlaps end (delivered now)
  void forget(Collider& c);  // leaves at once without any callback (component teardown)
  void refresh(Collider& c); // takes new fields, pose and layer now
  void add(Collider2D& c);      // enters the 2D world at the next 2D cast
  void remove(Collider2D& c);
  void refresh(Collider2D& c);  // re-enters at the next 2D cast
  void body_changed(SceneObject& object);  // a RigidBody or CharacterBody came or went
  void flush();  // pending colliders enter the world now (queries and moves do this first)
  void sync_transforms();
  void sync(Collider& c);  // pushes one collider's object pose if it moved
  void sync_2d();  // 2D colliders enter and follow their objects (run before each 2D cast)
  MoveResult move(CharacterBody& body, Vec3 displacement);
  Collider* collider_of(void* user) const { return static_cast<Collider*>(user); }

 private:
  void take_scene_layers();
  void enter_world(Collider& c);
  void leave_world(Collider& c);
  void list_moving(Collider& c, int layer, const Pose& pose);
  void unlist_moving(Collider& c);
  // Pushes the pose of moving_[i]'s collider if its object moved; re-enters it when its layer
  // changed (which reorders the list). Returns false when it re-entered. Without `check_layer`
  // the layer is taken to be the one the world has.
  bool sync_at(size_t i, bool check_layer = true);
  Pose pose_of(const SceneObject& object);  // world_pose, sharing a sibling's turn (see shared_)
  void pull_bodies();
  void deliver();
  bool receives(const SceneObject& o) const;
  template <class F>
  void each_live_component(SceneObject& o, F&& f);

  Engine& engine_;
  PhysicsWorld world_;
  PhysicsWorld2D world_2d_;
  Physics physics_;
  std::vector<Collider*> all_;      // every registered collider (pending or in the world)
  std::vector<Collider*> pending_;  // waiting to enter the world
  // What the per-step pose pass reads of a collider in the world that is not static, side by
  // side, so a crowd standing still costs its objects' layers and change stamps, not a visit to
  // each collider, and a moved kinematic one is handed to the world straight from here.
  struct Moving {
    const SceneObject* object;
    Collider* collider;
    uint64_t synced_at;  // the transform change clock when the pose was last read
    ColliderHandle handle;
    const void* world_state;  // where the world's set_pose reads (asked for ahead, see sync_transforms)
    int pushed_layer;  // the layer the world has
    Pose pushed_pose;  // the object pose the world last got (or a dynamic body last gave)
  };
  std::vector<Moving> moving_;
  // SceneObject::layer_changes() when the last whole pass over moving_ began: while it reads the
  // same, no object's layer changed since every entry was compared.
  uint64_t layers_compared_at_ = 0;
  // Beside each entry of moving_ (same index), what the last write-back of a dynamic body left:
  // the world rotation it handed to the object and the change clock right after. A body whose
  // rotation comes back with the same bits, on an object nothing has touched since, would have
  // its object's rotation set to what it already is: that set is skipped.
  struct Pulled {
    uint64_t at = 0;  // 0: never written back (every object has moved since)
    Quat rotation;
  };
  std::vector<Pulled> pulled_;
  // The world rotation and scale pose_of last worked out, with what they came from: the parent,
  // the object's local rotation and scale, and the change clock then.
  struct SharedTurn {
    const Transform* parent = nullptr;
    uint64_t clock = 0;
    Quat local_rotation;
    Vec3 local_scale;
    Quat rotation;
    Vec3 scale;
  };
  SharedTurn shared_;
  std::vector<Collider2D*> colliders_2d_;
  Collision scratch_collision_;
  std::exception_ptr first_error_;  // strict engines: rethrown once delivery is done
  int delivering_ = 0;
  bool unloading_ = false;
  bool remove_quietly_ = false;
};

// Collider, CharacterBody, RigidBody, Collider2D.
void register_physics_components(ComponentRegistry& registry);
// Registers the components and installs the module.
std::unique_ptr<PhysicsSystem> install_physics(Engine& engine);

// The world pose of an object (position, rotation, lossy scale) in one walk up its parents.
Pose world_pose(const SceneObject& object);

}  // namespace ff
