// PhysicsWorld: collider records, poses, shapes, dynamic bodies, layers and the step.
#include "platform/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include "platform/core/errors.h"
#include "platform/physics/bullet/bullet_convert.h"
#include "platform/physics/bullet/world_internal.h"
#include "platform/physics/slot_reuse.h"

namespace ff {

using physics_detail::ColliderRecord;
using physics_detail::ProxyKind;
using physics_detail::to_bt;
using physics_detail::to_ff;

namespace {

constexpr float kSmallestSize = 1e-4f;  // a zero scale still leaves a (tiny) shape

[[noreturn]] void refuse(const std::string& what) { throw ContractError("Physics: " + what); }

bool positive_finite(float v) { return std::isfinite(v) && v > 0; }

void check_layer(int layer, const char* what) {
  if (layer < 0 || layer >= kLayerCount)
    refuse(std::string(what) + ": layer " + std::to_string(layer) + " is outside 0..31.");
}

void check_shape(const ShapeDesc& s) {
  switch (s.kind) {
    case ShapeKind::Box:
      if (!positive_finite(s.size.x) || !positive_finite(s.size.y) || !positive_finite(s.size.z))
        refuse("a box collider needs a positive, finite size.");
      break;
    case ShapeKind::Sphere:
      if (!positive_finite(s.radius)) refuse("a sphere collider needs a positive, finite radius.");
      break;
    case ShapeKind::Capsule:
      if (!positive_finite(s.radius) || !std::isfinite(s.height) || s.height < 0)
        refuse("a capsule collider needs a positive radius and a finite height of at least 0.");
      break;
  }
  if (!is_finite(s.center)) refuse("a collider's center must be finite.");
}

// Every moved collider's pose passes here each step: its ten numbers are tested together.
void check_pose(const Pose& p) {
  // The memcpy below reads a pose as one flat run of floats: three of position, four of rotation,
  // three of scale. A field added to Pose, or padding inside it, would break that reading, and the
  // build stops here instead.
  static_assert(sizeof(Pose) == 10 * sizeof(float), "a pose is ten floats");
  float numbers[10];
  std::memcpy(numbers, &p, sizeof numbers);
  if (!all_finite(numbers, 10)) refuse("a collider pose must be finite (position, rotation and scale).");
}

// A proxy's kind is fixed for its life and picks the broadphase tree it goes into. The trigger
// flag has no say for a dynamic body; create refuses that combination before it gets here.
ProxyKind kind_for(Motion m, bool trigger) {
  switch (m) {
    case Motion::Static: return trigger ? ProxyKind::StaticTrigger : ProxyKind::StaticSolid;
    case Motion::Kinematic: return trigger ? ProxyKind::MovingTrigger : ProxyKind::MovingSolid;
    case Motion::Dynamic: return ProxyKind::Dynamic;
  }
  return ProxyKind::MovingSolid;
}

// Half the thinnest width of the scaled shape, from which apply_shape derives the sweep
// thresholds. A capsule's radius serves because its half length, cap included, is at least as
// long.
float smallest_extent(const ColliderRecord& r) {
  switch (r.shape_desc.kind) {
    case ShapeKind::Box: return std::min({r.half_extents.x, r.half_extents.y, r.half_extents.z});
    case ShapeKind::Sphere:
    case ShapeKind::Capsule: return r.radius;
  }
  return r.radius;
}

}  // namespace

// The shape's centre is scaled, with its sign kept, then rotated and added to the position. With
// position (10,0,0), a quarter turn about +Y, centre (1,0,0) and scale 2, the offset (2,0,0) turns
// to (0,0,-2) and the origin is (10,0,-2). The transform itself carries no scale; build_shape puts
// that into the shape's sizes. The step undoes this same offset to get a body's pose back, so the
// two must change together.
btTransform physics_detail::ColliderRecord::collider_transform() const {
  btQuaternion q = to_bt(pose.rotation);
  btVector3 offset = btTransform(q) * to_bt(scaled(shape_desc.center, pose.scale));
  return btTransform(q, to_bt(pose.position) + offset);
}

// --- Impl ---

PhysicsWorld::Impl::Impl() {
  layer_masks.fill(kAllLayers);
  broadphase.set_listener(this);
  world = std::make_unique<physics_detail::SweptDynamicsWorld>(dispatcher, broadphase, solver, config);
  world->setForceUpdateAllAabbs(false);  // sleeping bodies keep their bounds
  world->setGravity(btVector3(0, -9.81f, 0));
  slots.push_back(nullptr);  // slot 0 stays empty so an empty handle never matches
}

PhysicsWorld::Impl::~Impl() {
  // Unhooked first, so the trigger pairs dropped by the removals below are not reported to a world
  // that is being torn down.
  broadphase.set_listener(nullptr);
  for (auto& r : slots)
    if (r && r->alive) remove_from_broadphase(*r);
}

// A handle matches while its slot is alive and the generations agree. Destroying a collider raises
// the generation, so after {5, 3} is destroyed and slot 5 is reused as {5, 4}, the old handle
// finds nothing, not the newcomer.
ColliderRecord* PhysicsWorld::Impl::find(ColliderHandle h) const {
  if (h.index == 0 || h.index >= slots.size()) return nullptr;
  ColliderRecord* r = slots[h.index];
  return r && r->alive && r->generation == h.generation ? r : nullptr;
}

// Records are handed out from fixed blocks that stay put when more blocks are added. The slots,
// the pending poses, the activated list and the library objects' user pointers all hold plain
// addresses of records and rely on that. A destroyed collider's record is not returned here; it is
// reused through its free slot.
ColliderRecord& PhysicsWorld::Impl::new_record() {
  if (records_in_last_block == kRecordsPerBlock) {
    record_blocks.push_back(std::make_unique<ColliderRecord[]>(kRecordsPerBlock));
    records_in_last_block = 0;
  }
  return record_blocks.back()[records_in_last_block++];
}

ColliderRecord& PhysicsWorld::Impl::get(ColliderHandle h, const char* what) const {
  if (ColliderRecord* r = find(h)) return *r;
  refuse(std::string(what) + " was given a collider handle that is empty or whose collider is gone.");
}

ColliderHandle PhysicsWorld::Impl::handle_of(const ColliderRecord& r) const {
  return {static_cast<uint32_t>(r.object->getUserIndex()), r.generation};
}

// Derives the scaled sizes and makes a library shape from them. The sizes are kept in the record
// as well, because contact shapes and bounds are computed from those. A mirrored (negative) scale
// counts as its absolute value. Assigning r.shape frees the old shape while an existing object
// still points at it, so apply_shape must follow before anything reads the object's shape.
void PhysicsWorld::Impl::build_shape(ColliderRecord& r) {
  const Vec3 s = physics_detail::abs(r.pose.scale);
  const ShapeDesc& d = r.shape_desc;
  switch (d.kind) {
    case ShapeKind::Box: {
      Vec3 h = physics_detail::scaled(d.size, s) * 0.5f;
      r.half_extents = {std::max(h.x, kSmallestSize), std::max(h.y, kSmallestSize), std::max(h.z, kSmallestSize)};
      r.shape = std::make_unique<btBoxShape>(to_bt(r.half_extents));
      break;
    }
    case ShapeKind::Sphere:
      // A sphere cannot be stretched, so its largest axis decides: radius 0.5 under scale (1,3,2)
      // becomes 1.5.
      r.radius = std::max(d.radius * std::max({s.x, s.y, s.z}), kSmallestSize);
      r.shape = std::make_unique<btSphereShape>(r.radius);
      break;
    case ShapeKind::Capsule:
      r.radius = std::max(d.radius * std::max(s.x, s.z), kSmallestSize);
      // The described height includes both caps, while the library wants the distance between the
      // cap centres. Height 2 and radius 0.5 at scale 1 give a half segment of 0.5 and a library
      // height of 1. A height below twice the radius gives 0, which leaves a sphere.
      r.half_segment = std::max(0.0f, d.height * s.y * 0.5f - r.radius);
      r.shape = std::make_unique<btCapsuleShape>(r.radius, 2 * r.half_segment);
      break;
  }
  if (r.object) apply_shape(r);
}

// Hands the object its new shape. For a dynamic body the inertia depends on shape and mass, so it
// is computed again, followed by the world-space tensor the solver uses. Static and kinematic
// colliders have no body and are done after the first line.
void PhysicsWorld::Impl::apply_shape(ColliderRecord& r) {
  r.object->setCollisionShape(r.shape.get());
  btRigidBody* body = r.body();
  if (!body) return;
  btVector3 inertia(0, 0, 0);
  r.shape->calculateLocalInertia(r.mass, inertia);
  body->setMassProps(r.mass, inertia);
  body->updateInertiaTensor();
  // A body that moves more than its own half size in a step is swept, so it cannot tunnel.
  float extent = smallest_extent(r);
  // A box with half extents (0.5, 0.5, 0.1) is swept once it moves more than 0.1 in a step, with a
  // sphere of radius 0.09, which fits inside its thinnest side.
  body->setCcdMotionThreshold(extent);
  body->setCcdSweptSphereRadius(extent * 0.9f);
}

// Copies where the object is and how large it is into its proxy, where the contact tests read it.
// It needs r.proxy, so it comes after add_to_broadphase, and it must run again whenever the
// object's transform or sizes change, or contacts are tested against the old shape.
physics_detail::ContactShape& PhysicsWorld::Impl::refresh_contact_shape(const ColliderRecord& r) {
  physics_detail::ContactShape& c = r.proxy->shape;
  c.origin = r.object->getWorldTransform().getOrigin();
  if (r.shape_desc.kind != ShapeKind::Sphere) {  // a sphere's are never read: its next line stays alone
    c.basis = r.object->getWorldTransform().getBasis();
    c.half_extents = to_bt(r.half_extents);
  }
  c.radius = r.radius;
  c.half_segment = r.half_segment;
  c.kind = r.shape_desc.kind;
  return c;
}

// The object's transform must already be the new one, since both branches take the bounds from it.
// The contact shape is refreshed first because a still collider's bounds are computed from that
// copy.
void PhysicsWorld::Impl::refresh_bounds(ColliderRecord& r) {
  const physics_detail::ContactShape& c = refresh_contact_shape(r);
  if (r.motion == Motion::Dynamic) {
    world->updateSingleAabb(r.object.get());
    return;
  }
  btVector3 lo, hi;
  physics_detail::bounds_of(c, lo, hi);  // what the shape would say, without a visit to it
  // The same margin add_to_broadphase gives a new still collider, and the one the library adds for
  // its bodies, so pairs form slightly before the shapes touch.
  const btVector3 margin(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
  broadphase.setAabb(r.proxy, lo - margin, hi + margin, &dispatcher);
}

// Gets a collider looked at in the next step. A dynamic body is woken in the library. A static or
// kinematic one is flagged on its proxy and listed once in `activated`; the flag keeps repeated
// calls in one step from listing it again.
void PhysicsWorld::Impl::activate(ColliderRecord& r) {
  if (btRigidBody* body = r.body()) {
    body->activate(true);
    return;
  }
  physics_detail::Proxy& p = *r.proxy;
  if (!p.awake) {
    p.awake = true;
    // This index may be left over from an earlier step, so it counts only when it is in range and
    // its entry names this record with an emptied proxy, as destroy leaves it. If entry 7 was
    // emptied that way, the collider that reuses the record fills entry 7 again and no second
    // entry is added.
    const uint32_t at = r.activated_at;
    if (at < activated.size() && activated[at].record == &r && !activated[at].proxy) {
      activated[at].proxy = &p;  // left and came back this step: woken where it first was
    } else {
      r.activated_at = static_cast<uint32_t>(activated.size());
      activated.push_back({&r, &p});
    }
  }
  // The library reads a static or kinematic object's activation only for its pairs with
  // dynamic bodies (a moved one wakes what it touches); pairs made during this step's pairing
  // wake it from there (moving_collider_meets_body). A trigger has no pairs in the library
  // (they live in the partner lists only), so its partners are not even looked at.
  if (r.trigger) return;
  for (const physics_detail::Partner& e : p.partners)
    if (e.kind == ProxyKind::Dynamic) {
      wake_for_bodies(p);
      break;
    }
}

// Reached from activate and, during pairing, from the broadphase's callback; the flag makes the
// second call in a step do nothing.
void PhysicsWorld::Impl::wake_for_bodies(physics_detail::Proxy& p) {
  if (p.bodies_awake) return;
  p.bodies_awake = true;
  static_cast<btCollisionObject*>(p.m_clientObject)->forceActivationState(ACTIVE_TAG);
}

void PhysicsWorld::Impl::moving_collider_meets_body(physics_detail::Proxy& collider) { wake_for_bodies(collider); }

// The object's user pointer, shape and transform must be set before this: the broadphase reads the
// BodyTag behind the pointer, and the bounds come from the other two. Adding a rigid body to the
// world creates its proxy inside the library, so both branches end by reading the proxy back from
// the object's handle.
void PhysicsWorld::Impl::add_to_broadphase(ColliderRecord& r) {
  const int group = static_cast<int>(layer_bit(r.layer));
  const int mask = static_cast<int>(layer_masks[r.layer]);
  if (btRigidBody* body = r.body()) {
    world->addRigidBody(body, group, mask);
    list_dynamic_body(r);
  } else {
    btVector3 lo, hi;
    r.shape->getAabb(r.object->getWorldTransform(), lo, hi);
    const btVector3 margin(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
    r.object->setBroadphaseHandle(broadphase.createProxy(lo - margin, hi + margin, r.shape->getShapeType(),
                                                         r.object.get(), group, mask, &dispatcher));
  }
  r.proxy = static_cast<physics_detail::Proxy*>(r.object->getBroadphaseHandle());
}

void PhysicsWorld::Impl::remove_from_broadphase(ColliderRecord& r) {
  r.proxy = nullptr;
  if (btRigidBody* body = r.body()) {
    world->removeRigidBody(body);
    unlist_dynamic_body(r);
    return;
  }
  broadphase.destroyProxy(r.object->getBroadphaseHandle(), &dispatcher);
  r.object->setBroadphaseHandle(nullptr);
}

// dynamic_bodies and dynamic_seqs run in parallel, and the sequence numbers rise along the list,
// which is what lets unlist_dynamic_body use a binary search. When the numbers run out the holes
// are closed first, because renumbering dereferences each entry.
void PhysicsWorld::Impl::list_dynamic_body(ColliderRecord& r) {
  if (next_dynamic_seq == UINT32_MAX) {  // numbered afresh from 0, in list order (once in four billion)
    close_dynamic_holes();
    for (size_t i = 0; i < dynamic_bodies.size(); ++i) dynamic_bodies[i]->dynamic_seq = dynamic_seqs[i] = static_cast<uint32_t>(i);
    next_dynamic_seq = static_cast<uint32_t>(dynamic_bodies.size());
  }
  r.dynamic_seq = next_dynamic_seq++;
  dynamic_bodies.push_back(&r);
  dynamic_seqs.push_back(r.dynamic_seq);
}

// Leaves a null hole and does not shift the list. With numbers [3,7,9], removing 7 nulls entry 1
// and keeps its number, so the list stays sorted for the next search. The record must be listed,
// and code that walks the bodies must call close_dynamic_holes first.
void PhysicsWorld::Impl::unlist_dynamic_body(const ColliderRecord& r) {
  const auto at = std::lower_bound(dynamic_seqs.begin(), dynamic_seqs.end(), r.dynamic_seq);
  dynamic_bodies[static_cast<size_t>(at - dynamic_seqs.begin())] = nullptr;
  ++dynamic_holes;
}

// Moves the survivors down in order, both arrays alike: bodies [A, null, C] with numbers [3,7,9]
// become [A, C] with [3,9]. Order is kept because the search needs rising numbers and the step
// reports moved bodies in list order.
void PhysicsWorld::Impl::close_dynamic_holes() {
  if (dynamic_holes == 0) return;
  size_t kept = 0;
  for (size_t i = 0; i < dynamic_bodies.size(); ++i)
    if (ColliderRecord* r = dynamic_bodies[i]) {
      dynamic_seqs[kept] = dynamic_seqs[i];
      dynamic_bodies[kept++] = r;
    }
  dynamic_bodies.resize(kept);
  dynamic_seqs.resize(kept);
  dynamic_holes = 0;
}

// --- PhysicsWorld ---

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

// The description is checked in full before a slot is taken, so a refused one leaves the world as
// it was. After that the order matters: sizes and shape, then the object, its user pointer, its
// proxy, and last the steps that need the proxy (contact shape and activation).
ColliderHandle PhysicsWorld::create(const ColliderDesc& desc) {
  check_layer(desc.layer, "create");
  check_shape(desc.shape);
  check_pose(desc.pose);
  if (desc.motion == Motion::Dynamic) {
    if (desc.trigger) refuse("a trigger cannot be a dynamic body; make it kinematic and move its object.");
    if (!positive_finite(desc.mass)) refuse("a dynamic body needs a positive, finite mass.");
    if (!is_finite(desc.velocity)) refuse("a dynamic body's velocity must be finite.");
  }
  Impl& w = *impl_;
  const uint32_t index =
      take_slot(w.free_slots, w.slots, [&w] { w.slots.push_back(&w.new_record()); });
  ColliderRecord& r = *w.slots[index];
  r.kind = kind_for(desc.motion, desc.trigger);
  r.layer = static_cast<uint8_t>(desc.layer);
  r.layer_value = desc.layer;
  r.group = desc.group;
  r.alive = true;
  r.trigger = desc.trigger;
  r.pose_pending = r.rescale_pending = false;
  r.motion = desc.motion;
  r.user = desc.user;
  r.shape_desc = desc.shape;
  r.pose = desc.pose;
  r.mass = desc.mass;
  r.use_gravity = desc.use_gravity;
  r.velocity_before_step = {};
  // The record has no object yet (destroy resets it before a slot is reused), so this makes only
  // the shape and the sizes; the branches below attach the shape to the new object.
  w.build_shape(r);

  if (desc.motion == Motion::Dynamic) {
    btVector3 inertia(0, 0, 0);
    r.shape->calculateLocalInertia(desc.mass, inertia);
    // No motion state is given: the start transform is passed here, and the step reads poses
    // straight from the body's world transform.
    btRigidBody::btRigidBodyConstructionInfo info(desc.mass, nullptr, r.shape.get(), inertia);
    info.m_startWorldTransform = r.collider_transform();
    info.m_friction = desc.friction;
    info.m_restitution = desc.restitution;
    r.object.reset(new btRigidBody(info));
    w.apply_shape(r);  // mass properties and sweep thresholds
    btRigidBody& body = r.rigid();
    body.setLinearVelocity(to_bt(desc.velocity));
    if (!desc.use_gravity) body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
  } else {
    // The object is constructed in storage inside the record, so its address holds as long as the
    // record's block does.
    r.object.reset(new (r.still_object) btCollisionObject());
    r.object->setCollisionShape(r.shape.get());
    r.object->setWorldTransform(r.collider_transform());
    r.object->setFriction(desc.friction);
    r.object->setRestitution(desc.restitution);
    int flags = desc.motion == Motion::Static ? btCollisionObject::CF_STATIC_OBJECT : btCollisionObject::CF_KINEMATIC_OBJECT;
    r.object->setCollisionFlags(flags);
    r.object->forceActivationState(ISLAND_SLEEPING);  // awake only in the steps it moves near a body
  }
  if (desc.trigger)
    r.object->setCollisionFlags(r.object->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
  // The broadphase gets this back as a bare void pointer and reads it as a BodyTag, so the
  // conversion to that base is made here, while the type is still known.
  r.object->setUserPointer(static_cast<physics_detail::BodyTag*>(&r));
  r.object->setUserIndex(static_cast<int>(index));
  w.add_to_broadphase(r);
  w.refresh_contact_shape(r);
  if (desc.motion == Motion::Dynamic && !desc.use_gravity) r.rigid().setGravity(btVector3(0, 0, 0));
  w.activate(r);  // a new collider looks for its contacts in the next step
  ++w.live;
  if (desc.motion == Motion::Static) ++w.live_static;
  return {index, r.generation};
}

// An empty or outdated handle is ignored, so destroying twice does nothing the second time. The
// activated entry is emptied before the proxy goes, since the removal clears r->proxy; the entry
// itself stays so that other records' indices into the list still hold.
void PhysicsWorld::destroy(ColliderHandle h) {
  Impl& w = *impl_;
  ColliderRecord* r = w.find(h);
  if (!r) return;
  if (r->proxy->awake) w.activated[r->activated_at].proxy = nullptr;  // its proxy goes now
  w.remove_from_broadphase(*r);
  --w.live;
  if (r->motion == Motion::Static) --w.live_static;
  r->alive = false;
  // pending_poses may still list this record, and the cleared flag makes apply_pending_poses pass
  // over it. If the record is reused and moved before the next step it is listed twice; the first
  // entry applies the pose and clears the flag, and the second is skipped.
  r->pose_pending = r->rescale_pending = false;
  r->object.reset();
  r->shape.reset();
  r->user = nullptr;
  ++r->generation;
  w.free_slots.push_back(h.index);
}

bool PhysicsWorld::valid(ColliderHandle h) const { return impl_->find(h) != nullptr; }
void* PhysicsWorld::user(ColliderHandle h) const { return impl_->get(h, "user").user; }
Pose PhysicsWorld::pose(ColliderHandle h) const { return impl_->get(h, "pose").pose; }
// Gives the record's address, or null for a dead handle, where the accessors around it throw.
const void* PhysicsWorld::pose_state(ColliderHandle h) const { return impl_->find(h); }
Motion PhysicsWorld::motion(ColliderHandle h) const { return impl_->get(h, "motion").motion; }
bool PhysicsWorld::is_trigger(ColliderHandle h) const { return impl_->get(h, "is_trigger").trigger; }
int PhysicsWorld::layer(ColliderHandle h) const { return impl_->get(h, "layer").layer_value; }

// The record takes the new pose at once, so pose() returns it immediately. A static or kinematic
// collider's library object follows only at the next step or native_world call, so several moves
// in between cost one update of shape, bounds and pairs.
bool PhysicsWorld::set_pose(ColliderHandle h, const Pose& pose) {
  Impl& w = *impl_;
  ColliderRecord& r = w.get(h, "set_pose");
  if (pose == r.pose) return false;
  check_pose(pose);
  const bool rescaled = !(pose.scale == r.pose.scale);
  r.pose = pose;
  if (r.motion == Motion::Dynamic) {  // a teleport: the body's own state changes at once
    w.apply_pose(r, rescaled);
    return true;
  }
  // Collected over the calls: if one changes the scale from 1 to 2 and the next only moves the
  // collider, the second sees no rescale, yet the shape must still be rebuilt.
  r.rescale_pending = r.rescale_pending || rescaled;
  if (!r.pose_pending) {
    r.pose_pending = true;
    w.pending_poses.push_back(&r);
  }
  return true;
}

// The order matters. A new shape comes first and the pairs' cached narrowphase state, made for the
// old one, is dropped; then the transform is written; the bounds are taken from both; activation
// comes last.
void PhysicsWorld::Impl::apply_pose(ColliderRecord& r, bool rescaled) {
  if (rescaled) {
    build_shape(r);
    broadphase.reset_pair_algorithms(*r.proxy, &dispatcher);
  }
  const btTransform t = r.collider_transform();
  if (btRigidBody* body = r.body()) {
    body->setWorldTransform(t);
    // The library keeps a second transform to interpolate from; left alone, it would still hold
    // the place before the teleport.
    body->setInterpolationWorldTransform(t);
  } else {
    // Written in place: setWorldTransform also bumps the object's revision count, which nothing
    // reads for a still collider's object and which lies five lines past its transform.
    r.object->getWorldTransform() = t;
  }
  refresh_bounds(r);
  activate(r);
}

void PhysicsWorld::Impl::apply_pending_poses() {
  // Records are asked for twice as far ahead as what they point at, which needs the record.
  constexpr size_t kRecordsAhead = 16, kObjectsAhead = 8;
  const size_t n = pending_poses.size();
  for (size_t i = 0; i < n; ++i) {
    if (i + kRecordsAhead < n) prefetch_lines(pending_poses[i + kRecordsAhead], 2);  // the pose ends on the second
    if (i + kObjectsAhead < n) {
      const ColliderRecord& next = *pending_poses[i + kObjectsAhead];
      // A destroyed collider can still be in this list, with its object already reset to null. Its
      // flag is cleared, so this test also keeps the lines below from dereferencing that null.
      if (next.pose_pending) {
        // Written whole here: one line in a record (see still_object), two for a body's.
        const char* t = reinterpret_cast<const char*>(&next.object->getWorldTransform());
        __builtin_prefetch(t, 1);
        __builtin_prefetch(t + sizeof(btTransform) - 1, 1);
        physics_detail::prefetch_proxy(next.proxy);
      }
    }
    ColliderRecord& r = *pending_poses[i];
    if (!r.pose_pending) continue;  // destroyed, or its shape was set since
    r.pose_pending = false;
    const bool rescaled = r.rescale_pending;
    r.rescale_pending = false;
    apply_pose(r, rescaled);
  }
  pending_poses.clear();
}

// The transform is written again even though the pose may be unchanged, because the shape's centre
// can differ: moving it from 0 to 1 along x shifts the object by the scaled, rotated offset. Any
// waiting move is taken in here, and its list entry is later skipped.
void PhysicsWorld::set_shape(ColliderHandle h, const ShapeDesc& shape) {
  Impl& w = *impl_;
  ColliderRecord& r = w.get(h, "set_shape");
  check_shape(shape);
  r.shape_desc = shape;
  r.pose_pending = r.rescale_pending = false;  // the pose and scale it has are taken now
  w.build_shape(r);
  w.broadphase.reset_pair_algorithms(*r.proxy, &w.dispatcher);
  r.object->setWorldTransform(r.collider_transform());
  w.refresh_bounds(r);
  w.activate(r);
}

static btRigidBody& dynamic_body(PhysicsWorld::Impl& w, ColliderHandle h, const char* what) {
  ColliderRecord& r = w.get(h, what);
  if (btRigidBody* body = r.body()) return *body;
  refuse(std::string(what) + " needs a dynamic body; this collider is static or kinematic.");
}

// The library wants the point relative to the centre of mass. With the centre at (0,1,0), a force
// (10,0,0) at world point (0,2,0) has the arm (0,1,0) and gives the torque (0,0,-10). The body is
// woken first, since a sleeping one would not respond.
void PhysicsWorld::add_force(ColliderHandle h, Vec3 force, Vec3 world_point) {
  if (!is_finite(force) || !is_finite(world_point)) refuse("add_force was given a force or point that is not finite.");
  btRigidBody& body = dynamic_body(*impl_, h, "add_force");
  body.activate(true);
  body.applyForce(to_bt(force), to_bt(world_point) - body.getCenterOfMassPosition());
}

void PhysicsWorld::add_force(ColliderHandle h, Vec3 force) {
  if (!is_finite(force)) refuse("add_force was given a force that is not finite.");
  btRigidBody& body = dynamic_body(*impl_, h, "add_force");
  body.activate(true);
  body.applyCentralForce(to_bt(force));
}

// An impulse changes the velocity at once, so velocity() shows it before the next step, while a
// force is gathered and acts during the step.
void PhysicsWorld::add_impulse(ColliderHandle h, Vec3 impulse, Vec3 world_point) {
  if (!is_finite(impulse) || !is_finite(world_point)) refuse("add_impulse was given an impulse or point that is not finite.");
  btRigidBody& body = dynamic_body(*impl_, h, "add_impulse");
  body.activate(true);
  body.applyImpulse(to_bt(impulse), to_bt(world_point) - body.getCenterOfMassPosition());
}

Vec3 PhysicsWorld::velocity(ColliderHandle h) const {
  return to_ff(dynamic_body(*impl_, h, "velocity").getLinearVelocity());
}

void PhysicsWorld::set_velocity(ColliderHandle h, Vec3 v) {
  if (!is_finite(v)) refuse("set_velocity was given a velocity that is not finite.");
  btRigidBody& body = dynamic_body(*impl_, h, "set_velocity");
  body.activate(true);
  body.setLinearVelocity(to_bt(v));
}

// Both directions are written because the broadphase lets two layers pair only when each one's
// mask holds the other. For layers 2 and 5 that is bit 5 of mask 2 and bit 2 of mask 5. The
// broadphase works from its own masks and must be handed the changed ones. Activating the live
// colliders also wakes sleeping bodies.
void PhysicsWorld::set_layers_meet(int a, int b, bool meet) {
  check_layer(a, "set_layers_meet");
  check_layer(b, "set_layers_meet");
  Impl& w = *impl_;
  auto set = [&](int x, int y) {
    if (meet)
      w.layer_masks[x] |= layer_bit(y);
    else
      w.layer_masks[x] &= ~layer_bit(y);
  };
  set(a, b);
  set(b, a);
  w.broadphase.set_layer_masks(w.layer_masks);
  for (auto& r : w.slots)  // every pair is looked at again in the next step
    if (r && r->alive) w.activate(*r);
}

bool PhysicsWorld::layers_meet(int a, int b) const {
  check_layer(a, "layers_meet");
  check_layer(b, "layers_meet");
  // One direction is enough, as set_layers_meet writes the two bits together.
  return impl_->layer_masks[a] & layer_bit(b);
}

uint32_t PhysicsWorld::layer_mask(int layer) const {
  check_layer(layer, "layer_mask");
  return impl_->layer_masks[layer];
}

void PhysicsWorld::set_gravity(Vec3 g) {
  if (!is_finite(g)) refuse("set_gravity was given a vector that is not finite.");
  impl_->world->setGravity(to_bt(g));
  // The loop below dereferences each entry, so the holes left by destroyed bodies must go first.
  impl_->close_dynamic_holes();
  for (ColliderRecord* r : impl_->dynamic_bodies)
    if (!r->use_gravity) r->rigid().setGravity(btVector3(0, 0, 0));
}

Vec3 PhysicsWorld::gravity() const { return to_ff(impl_->world->getGravity()); }

// Waiting moves are applied first so this step's pairing sees them, and holes are closed because
// both loops below dereference each entry. Velocities are saved before the library runs, since its
// solver changes them. Contacts come last: they are tested from the contact shapes refreshed after
// the bodies have moved.
void PhysicsWorld::step(float dt) {
  if (!(dt > 0) || !std::isfinite(dt)) refuse("step needs a positive, finite time step.");
  Impl& w = *impl_;
  w.apply_pending_poses();
  w.close_dynamic_holes();
  for (ColliderRecord* r : w.dynamic_bodies) r->velocity_before_step = to_ff(r->rigid().getLinearVelocity());
  w.world->stepSimulation(dt, 0);  // one step of exactly dt
  // One walk over the bodies while their state is at hand: each awake one's contact shape, its
  // new pose (the contact pass reads neither the poses nor the list of moved bodies), and its
  // proxy for the contact pass, which then need not ask every body again whether it is awake.
  w.moved.clear();
  w.awake_bodies.clear();
  for (ColliderRecord* r : w.dynamic_bodies) {
    const btRigidBody& body = r->rigid();
    if (!body.isActive()) continue;
    w.refresh_contact_shape(*r);
    w.awake_bodies.push_back(r->proxy);
    const btTransform& t = body.getWorldTransform();
    // Starts from the old pose to keep its scale, which the library's transform does not hold.
    Pose p = r->pose;
    p.rotation = to_ff(t.getRotation());
    // The reverse of collider_transform: origin (10,0,-2), a quarter turn about +Y, centre (1,0,0)
    // and scale 2 give the offset (0,0,-2), and so the position (10,0,0).
    p.position = to_ff(t.getOrigin()) - p.rotation * physics_detail::scaled(r->shape_desc.center, p.scale);
    if (p == r->pose) continue;
    r->pose = p;
    w.moved.push_back({w.handle_of(*r), r->user, p});
  }
  w.update_contacts();
}

const std::vector<ContactEvent>& PhysicsWorld::events() const { return impl_->events; }
const std::vector<ContactPoint>& PhysicsWorld::contact_points() const { return impl_->contacts; }
void PhysicsWorld::clear_events() {
  impl_->events.clear();
  impl_->contacts.clear();
}
// Keeps the first `first` events and leaves the contact points as they are; a number at or past
// the end changes nothing.
void PhysicsWorld::drop_events_from(size_t first) {
  if (first < impl_->events.size()) impl_->events.resize(first);
}
const std::vector<PhysicsWorld::MovedBody>& PhysicsWorld::moved_bodies() const { return impl_->moved; }

PhysicsWorldStats PhysicsWorld::stats() const {
  const Impl& w = *impl_;
  PhysicsWorldStats s;
  s.colliders = w.live;
  s.static_colliders = w.live_static;
  // Destroyed bodies leave null entries until the next compaction, so those are taken off the
  // list's length.
  s.dynamic_bodies = w.dynamic_bodies.size() - w.dynamic_holes;
  const btBroadphasePairArray& pairs = const_cast<Impl&>(w).broadphase.getOverlappingPairCache()->getOverlappingPairArray();
  // Solid pairs live in the library's table and trigger pairs only in the proxies' partner lists,
  // so the total is the sum of both. Touching pairs are split the same way: trigger pairs are
  // counted by the broadphase, solid ones by the flag in each table entry.
  s.pairs = static_cast<size_t>(pairs.size()) + w.broadphase.trigger_pair_count();
  s.touching_pairs = w.broadphase.touching_trigger_pair_count();
  for (int i = 0; i < pairs.size(); ++i)
    if (pairs[i].m_internalTmpValue & physics_detail::kPairTouching) ++s.touching_pairs;
  return s;
}

void* PhysicsWorld::native_world() const {
  impl_->apply_pending_poses();  // the caller reads the library's objects
  return impl_->world.get();
}

}  // namespace ff
