// The 3D world's private state: one record per collider, the library world and our broadphase.
// Shared by the files that implement PhysicsWorld (physics_world.cpp, world_contacts.cpp,
// world_queries.cpp, shape_tests.cpp, character_motion.cpp). Never included outside platform/physics.
//
// Only dynamic bodies are added to the library's world object list: its per-step loops
// (bounds refresh, kinematic state, islands) walk that whole list, so static and kinematic
// colliders live only in the broadphase and cost nothing there while they stand still.
#pragma once
#include <array>
#include <memory>
#include <vector>
#include <btBulletDynamicsCommon.h>
#include "platform/physics/bullet/layered_broadphase.h"
#include "platform/physics/bullet/pair_dispatcher.h"
#include "platform/core/prefetch.h"
#include "platform/physics/bullet/swept_dynamics_world.h"
#include "platform/physics/physics_world.h"

namespace ff::physics_detail {

// Bit of btBroadphasePair::m_internalTmpValue (owned by our broadphase): a solid pair touches.
inline constexpr int kPairTouching = 1;

// Frees a record's library object: a dynamic body from the heap, any other one in place (it
// lives inside its record, see ColliderRecord::still_object).
struct LibraryObjectDeleter {
  void operator()(btCollisionObject* o) const {
    if (btRigidBody::upcast(o))
      delete o;
    else
      o->~btCollisionObject();
  }
};

// One collider of the world. Records sit side by side in blocks in slot order; what set_pose
// reads of a moved collider fills the first line and what taking its pose reads the first two,
// so a crowd's records stream in one after another instead of arriving one scattered miss at a
// time, and the system's pose pass, which asks for each record ahead of its set_pose, asks for
// one line, not two. A static or
// kinematic collider's library object lives in the record too (its transform a line further).
struct alignas(64) ColliderRecord : BodyTag {
  // What set_pose reads and writes: the first line.
  uint32_t generation = 1;
  bool alive = false;
  bool trigger = false;
  bool pose_pending = false;   // handed a new pose that the library objects and bounds do not have yet
  bool rescale_pending = false;  // ... with a new scale, so a new shape too
  Pose pose;
  Motion motion = Motion::Kinematic;
  // The shape at its current scale, for exact point tests (containment, distance).
  float radius = 0;      // sphere, capsule
  // What taking the pose reads besides: the second line.
  Proxy* proxy = nullptr;  // its broadphase proxy (the object's handle, without a visit to the object)
  std::unique_ptr<btCollisionObject, LibraryObjectDeleter> object;  // a btRigidBody when dynamic
  uint32_t activated_at = 0;  // its entry in the world's list of colliders woken this step (when its proxy is awake)
  float half_segment = 0;  // capsule: half the distance between the cap centres
  ShapeDesc shape_desc;
  // Read far less often.
  void* user = nullptr;
  Vec3 half_extents{};   // box
  int layer_value = 0;
  std::unique_ptr<btConvexShape> shape;
  // Dynamic only.
  float mass = 1;
  bool use_gravity = true;
  uint32_t dynamic_seq = 0;  // finds its entry in the world's dynamic_bodies (see dynamic_seqs)
  Vec3 velocity_before_step{};
  // Where a static or kinematic collider's library object is built (`object` points here). It
  // starts 8 bytes short of the record's fourth line, so the object's world transform, which
  // follows its table pointer and which the pose pass writes for every moved collider, fills
  // that one line instead of straddling two.
  alignas(alignof(btCollisionObject)) unsigned char still_object[sizeof(btCollisionObject)];

  btRigidBody* body() const { return motion == Motion::Dynamic ? static_cast<btRigidBody*>(object.get()) : nullptr; }
  btRigidBody& rigid() const { return *static_cast<btRigidBody*>(object.get()); }  // dynamic records only
  btTransform collider_transform() const;  // pose with the scaled, rotated centre offset applied
};

// Asks the cache for what the pose and contact passes read of a proxy: the library's fields
// (bounds, id), our kind, flags and shape, and the partner list (a sphere's basis line is skipped).
inline void prefetch_proxy(const Proxy* p) {
  if (!p) return;
  __builtin_prefetch(p);
  __builtin_prefetch(&p->kind);
  __builtin_prefetch(&p->partners);
}

// shape_tests.cpp: exact tests against a collider's own shape.
// Distance from a world point to the collider's surface; 0 inside.
float distance_to(const ColliderRecord& r, Vec3 point);
// Nearest t in [0, max_t] where the ray (unit `dir`) meets the shape, with the world normal
// there; t is 0 (normal undefined) when the origin is inside.
bool ray_test(const ColliderRecord& r, const btVector3& origin, const btVector3& dir, btScalar max_t, btScalar& t,
              btVector3& normal);
// Whether the two shapes overlap or touch.
bool shapes_touch(const ContactShape& a, const ContactShape& b);
// The shape's bounds, as the library would give them (a capsule's are those of its box).
void bounds_of(const ContactShape& c, btVector3& lo, btVector3& hi);

}  // namespace ff::physics_detail

namespace ff {

struct PhysicsWorld::Impl final : physics_detail::LayeredBroadphase::Listener {
  Impl();
  ~Impl() override;

  physics_detail::ColliderRecord* find(ColliderHandle h) const;
  physics_detail::ColliderRecord& get(ColliderHandle h, const char* what) const;  // ContractError when stale
  static physics_detail::ColliderRecord& record_of(const btCollisionObject* o) {
    return *static_cast<physics_detail::ColliderRecord*>(
        static_cast<physics_detail::BodyTag*>(o->getUserPointer()));
  }
  ColliderHandle handle_of(const physics_detail::ColliderRecord& r) const;

  void build_shape(physics_detail::ColliderRecord& r);  // from shape_desc and the pose's scale
  void apply_shape(physics_detail::ColliderRecord& r);  // hands it to the object (and body)
  void refresh_bounds(physics_detail::ColliderRecord& r);  // after a pose or shape change
  static physics_detail::ContactShape& refresh_contact_shape(const physics_detail::ColliderRecord& r);  // the proxy's copy
  void activate(physics_detail::ColliderRecord& r);
  static void wake_for_bodies(physics_detail::Proxy& p);  // put back to sleep by update_contacts
  void moving_collider_meets_body(physics_detail::Proxy& collider) override;
  // Hands the record's pose to its library object and bounds and wakes it for the step.
  void apply_pose(physics_detail::ColliderRecord& r, bool rescaled);
  // Poses of static and kinematic colliders wait in `pending_poses` until the next step or query
  // takes them all in one pass, reading ahead of itself: a crowd's records, library objects and
  // proxies then stream in while the previous ones are worked on, instead of one cache miss
  // after another as each set_pose call arrives.
  void apply_pending_poses();
  void add_to_broadphase(physics_detail::ColliderRecord& r);
  void remove_from_broadphase(physics_detail::ColliderRecord& r);

  // world_contacts.cpp
  void trigger_pair_dropping(const physics_detail::Proxy& a, const physics_detail::Proxy& b, bool touching) override;
  void update_contacts();
  void update_solid_contacts();
  void update_trigger_contacts(physics_detail::Proxy& moved);
  void emit(ContactKind kind, const physics_detail::ColliderRecord& a, const physics_detail::ColliderRecord& b);

  // world_queries.cpp
  struct SweepResult {
    float fraction = 1;
    Vec3 normal{};
    Vec3 point{};
    physics_detail::ColliderRecord* record = nullptr;
  };
  // Nearest blocking hit of `shape` moved from `from` to `to`, ignoring hits whose normal does
  // not face the motion. `self` (may be null) is never hit.
  SweepResult sweep(const btConvexShape& shape, const btTransform& from, const btTransform& to,
                    const QueryFilter& filter, const physics_detail::ColliderRecord* self);
  float ray_length_for(Vec3 origin, float max_distance) const;

  btDefaultCollisionConfiguration config;
  physics_detail::PairDispatcher dispatcher{&config};
  physics_detail::LayeredBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  std::unique_ptr<physics_detail::SweptDynamicsWorld> world;

  physics_detail::ColliderRecord& new_record();  // a fresh record in the last block
  static constexpr size_t kRecordsPerBlock = 256;
  std::vector<std::unique_ptr<physics_detail::ColliderRecord[]>> record_blocks;  // never moved
  size_t records_in_last_block = kRecordsPerBlock;
  std::vector<physics_detail::ColliderRecord*> slots;  // slot 0 unused
  std::vector<uint32_t> free_slots;
  // In the order they entered. A body taken out leaves a hole (a null entry) that the next step
  // closes in one pass, so a frame that ends many bullets pays one pass over the list, not a
  // search and a shift for each. Beside each entry, the number its body got on entering, rising
  // along the list: a body's entry is found by a binary search of these, so closing the holes
  // moves entries without writing to the records of the bodies they point at.
  std::vector<physics_detail::ColliderRecord*> dynamic_bodies;
  std::vector<uint32_t> dynamic_seqs;
  uint32_t next_dynamic_seq = 0;
  size_t dynamic_holes = 0;
  void list_dynamic_body(physics_detail::ColliderRecord& r);
  void unlist_dynamic_body(const physics_detail::ColliderRecord& r);
  void close_dynamic_holes();  // before any walk of dynamic_bodies
  // Static and kinematic colliders woken this step, in the order they woke, with their proxies,
  // so the contact pass reads the proxies straight from here. A collider taken out of the world
  // leaves its entry with no proxy; put back in the same step (a refresh) it takes it again.
  struct Activated {
    physics_detail::ColliderRecord* record;
    physics_detail::Proxy* proxy;  // null: the collider left the world
  };
  std::vector<Activated> activated;
  std::vector<physics_detail::ColliderRecord*> pending_poses;
  std::array<uint32_t, 32> layer_masks{};
  size_t live = 0, live_static = 0;

  std::vector<ContactEvent> events;
  std::vector<ContactPoint> contacts;
  std::vector<MovedBody> moved;
  std::vector<physics_detail::Proxy*> awake_bodies;  // this step's awake dynamic bodies, in list order
  btManifoldArray manifold_scratch;
};

}  // namespace ff
