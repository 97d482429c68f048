// PhysicsSystem: colliders entering and leaving the world, poses in and out, the fixed step.
// Contact delivery lives in contact_delivery.cpp.
#include "platform/physics/physics_system.h"

#include <algorithm>
#include <cstring>
#include "platform/core/errors.h"
#include "platform/core/registry.h"
#include "platform/physics/character_body.h"
#include "platform/physics/collider.h"
#include "platform/physics/collider_2d.h"
#include "platform/physics/rigid_body.h"
#include "platform/services/log.h"

namespace ff {
namespace {

Vec3 scaled(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

template <class T>
void erase_one(std::vector<T*>& list, const T* item) {
  auto it = std::find(list.begin(), list.end(), item);
  if (it != list.end()) list.erase(it);
}

// The colliders of a character or a rigid body share a group so they never touch each other:
// the nearest object at or above `o` that carries an enabled body names it.
uint32_t body_group(const SceneObject& o) {
  for (const SceneObject* p = &o; p; p = p->parent()) {
    const auto* rb = p->get_component<RigidBody>();
    const auto* cb = p->get_component<CharacterBody>();
    if ((rb && rb->enabled()) || (cb && cb->enabled())) return p->id().index;
  }
  return 0;
}

// Asks the cache for what the pose pass reads of an object (a hint, ahead of its use): its
// transform (one line) and, when layers are compared, the line before it, which holds its layer.
void prefetch_object(const SceneObject& o, bool with_layer) {
  const char* t = reinterpret_cast<const char*>(&o.transform());
  if (with_layer) __builtin_prefetch(t - 64);
  __builtin_prefetch(t);
}

Pose2D pose_2d(const SceneObject& o) {
  Pose p = world_pose(o);
  return {{p.position.x, p.position.y}, p.rotation.euler().z, {p.scale.x, p.scale.y}};
}

}  // namespace

namespace {

// One walk up the parents of `t` from `p` (its local values): each level's scale, turn and
// offset applied in turn. A level with no turn or no scale changes nothing when applied, so it
// is passed over: the result is the same bit for bit, without the products that most levels of
// a crowd (holders' parents, enemy roots) would spend on identities. Without kTurns only the
// position is carried up (it never reads the rotation or scale below it).
template <bool kTurns>
void walk_up(const Transform& t, Pose& p) {
  for (const Transform* at = t.parent(); at; at = at->parent()) {
    const Vec3 s = at->local_scale();
    const Quat r = at->local_rotation();
    const bool unit_scale = s == Vec3::one(), unturned = r == Quat::identity();
    const Vec3 in_parent = unit_scale ? p.position : scaled(s, p.position);
    p.position = at->local_position() + (unturned ? in_parent : r * in_parent);
    if constexpr (kTurns) {
      if (!unturned) p.rotation = r * p.rotation;
      if (!unit_scale) p.scale = scaled(s, p.scale);
    }
  }
  if constexpr (kTurns)
    if (t.parent()) p.rotation = normalize(p.rotation);
}

template <class T>
bool same_bits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

}  // namespace

// Walks the transforms alone (each one line).
Pose world_pose(const SceneObject& object) {
  const Transform& t = object.transform();
  Pose p{t.local_position(), t.local_rotation(), t.local_scale()};
  walk_up<true>(t, p);
  return p;
}

// An object's world rotation and scale depend only on the levels above it and on its own local
// rotation and scale, so siblings that agree on those (an enemy's body and attack zone under
// its root, one after the other in the list) get the very same bits: the first works them out,
// the next takes them and walks up for its position only. Kept while the change clock stands
// still, so nothing anywhere has moved since.
Pose PhysicsSystem::pose_of(const SceneObject& object) {
  const Transform& t = object.transform();
  const Transform* parent = t.parent();
  Pose p{t.local_position(), t.local_rotation(), t.local_scale()};
  if (parent && parent == shared_.parent && shared_.clock == Transform::change_clock() &&
      same_bits(p.rotation, shared_.local_rotation) && same_bits(p.scale, shared_.local_scale)) {
    walk_up<false>(t, p);
    p.rotation = shared_.rotation;
    p.scale = shared_.scale;
    return p;
  }
  walk_up<true>(t, p);
  shared_ = {parent, Transform::change_clock(), t.local_rotation(), t.local_scale(), p.rotation, p.scale};
  return p;
}

PhysicsSystem::PhysicsSystem(Engine& engine) : engine_(engine), physics_(*this) {
  engine.provide<PhysicsSystem>(*this);
  engine.provide<Physics>(physics_);
  engine.add_system(*this);
  take_scene_layers();
}

PhysicsSystem::~PhysicsSystem() {
  engine_.remove_system(*this);
  engine_.withdraw<Physics>();
  engine_.withdraw<PhysicsSystem>();
  // Let go of every collider quietly: the world goes with us, and no callback may run now.
  for (Collider* c : all_) {
    c->system_ = nullptr;
    c->handle_ = {};
    c->pending_ = false;
    c->moving_slot_ = Collider::kNotListed;
  }
  for (Collider2D* c : colliders_2d_) {
    c->system_ = nullptr;
    c->handle_ = {};
  }
}

// --- 3D colliders ---

void PhysicsSystem::add(Collider& c) {
  if (c.system_) return;
  c.system_ = this;
  c.pending_ = true;
  c.all_slot_ = static_cast<uint32_t>(all_.size());
  all_.push_back(&c);
  pending_.push_back(&c);
}

void PhysicsSystem::remove(Collider& c) {
  if (c.system_ != this) return;
  if (c.pending_) {
    c.pending_ = false;
    erase_one(pending_, &c);
  } else {
    leave_world(c);
  }
  all_[c.all_slot_] = all_.back();
  all_[c.all_slot_]->all_slot_ = c.all_slot_;
  all_.pop_back();
  c.system_ = nullptr;
  if (!remove_quietly_) deliver();  // the ends of its overlaps, while both colliders still exist
}

void PhysicsSystem::forget(Collider& c) {
  const size_t before = world_.events().size();
  remove_quietly_ = true;
  remove(c);
  remove_quietly_ = false;
  world_.drop_events_from(before);
}

void PhysicsSystem::refresh(Collider& c) {
  if (c.system_ != this) return;
  if (c.pending_) return;  // it enters with its current fields anyway
  leave_world(c);
  c.pending_ = true;
  pending_.push_back(&c);
  flush();
  deliver();
}

void PhysicsSystem::flush() {
  while (!pending_.empty()) {
    std::vector<Collider*> batch;
    batch.swap(pending_);
    for (Collider* c : batch)
      if (c->pending_) enter_world(*c);
  }
}

void PhysicsSystem::enter_world(Collider& c) {
  SceneObject& o = c.object();
  ColliderDesc d;
  d.shape = c.shape_desc();
  d.trigger = c.is_trigger;
  d.layer = o.layer();
  d.pose = world_pose(o);
  d.group = body_group(o);
  d.user = &c;
  d.motion = c.is_static ? Motion::Static : Motion::Kinematic;
  const RigidBody* rb = o.get_component<RigidBody>();
  if (rb && rb->active_and_enabled() && !rb->is_kinematic && !c.is_trigger && rb->shape_collider() == &c) {
    d.motion = Motion::Dynamic;
    d.mass = rb->mass;
    d.use_gravity = rb->use_gravity;
    d.velocity = d.pose.rotation * rb->start_velocity;
  }
  c.pending_ = false;
  try {
    c.handle_ = world_.create(d);
  } catch (const ContractError& e) {
    // Leave it out of the world but registered, so disabling it later is still clean.
    throw ContractError(std::string("Collider on '") + o.path() + "': " + e.what());
  }
  c.motion_ = d.motion;
  if (d.motion != Motion::Static) list_moving(c, d.layer, d.pose);
}

void PhysicsSystem::leave_world(Collider& c) {
  unlist_moving(c);
  world_.destroy(c.handle_);
  c.handle_ = {};
}

void PhysicsSystem::list_moving(Collider& c, int layer, const Pose& pose) {
  c.moving_slot_ = static_cast<uint32_t>(moving_.size());
  moving_.push_back({&c.object(), &c, Transform::change_clock(), c.handle_, world_.pose_state(c.handle_), layer, pose});
  pulled_.emplace_back();
}

void PhysicsSystem::unlist_moving(Collider& c) {
  if (c.moving_slot_ == Collider::kNotListed) return;
  moving_[c.moving_slot_] = moving_.back();
  moving_[c.moving_slot_].collider->moving_slot_ = c.moving_slot_;
  moving_.pop_back();
  pulled_[c.moving_slot_] = pulled_.back();
  pulled_.pop_back();
  c.moving_slot_ = Collider::kNotListed;
}

void PhysicsSystem::body_changed(SceneObject& object) {
  if (unloading_) return;
  for (const SceneObject* p = &object; p; p = p->parent())
    if (p->destroy_pending()) return;  // its colliders are leaving anyway
  // Every collider of the object and below may change motion or group: they re-enter.
  for (Collider* c : object.get_components_in_children<Collider>())
    if (c->system_ == this) refresh(*c);
}

// Inlined into the pass over every moving collider, where a call per entry shows.
[[gnu::always_inline]] inline bool PhysicsSystem::sync_at(size_t i, bool check_layer) {
  Moving& m = moving_[i];
  const SceneObject& o = *m.object;
  if (check_layer && o.layer() != m.pushed_layer) {
    refresh(*m.collider);
    return false;
  }
  if (!o.transform().moved_since(m.synced_at)) return true;
  m.synced_at = Transform::change_clock();
  const Pose p = pose_of(o);
  if (p == m.pushed_pose) return true;  // set back where it was
  m.pushed_pose = p;
  world_.set_pose(m.handle, p);
  return true;
}

void PhysicsSystem::sync(Collider& c) {
  if (c.handle_ && c.moving_slot_ != Collider::kNotListed) sync_at(c.moving_slot_);
}

void PhysicsSystem::sync_transforms() {
  flush();
  // A crowd's objects and their parents lie all over memory, and each parent is found through
  // the one below: ask for them a few entries ahead (the object's transform, then its
  // parent's transform, then the grandparent's), so their cache misses overlap instead of
  // queueing one behind another. The world's state for the collider (the line set_pose reads)
  // is asked for too, whether or not the object moved: looking at the stamps first to
  // decide cost more than the lines it spared, and in a chasing crowd nearly every one moves.
  constexpr size_t kObjectsAhead = 12, kParentsAhead = 6, kGrandparentsAhead = 3, kWorldAhead = 8;
  // Layers rarely change: while none changed anywhere since the last pass began, no entry's
  // layer is compared, and the object's line that holds it is not read.
  const uint64_t layer_changes = SceneObject::layer_changes();
  const bool check_layers = layer_changes != layers_compared_at_;
  layers_compared_at_ = layer_changes;
  for (size_t i = 0; i < moving_.size();) {
    const size_t n = moving_.size();
    if (i + kWorldAhead < n)
      if (const void* state = moving_[i + kWorldAhead].world_state) __builtin_prefetch(state);
    if (i + kObjectsAhead < n) prefetch_object(*moving_[i + kObjectsAhead].object, check_layers);
    if (i + kParentsAhead < n)
      if (const Transform* parent = moving_[i + kParentsAhead].object->transform().parent()) __builtin_prefetch(parent);
    if (i + kGrandparentsAhead < n)
      if (const Transform* parent = moving_[i + kGrandparentsAhead].object->transform().parent())
        if (const Transform* above = parent->parent()) __builtin_prefetch(above);
    // A layer change re-enters the collider, which moves the last entry into slot i: that one
    // is looked at next, and the re-entered one again at the end of the list.
    if (sync_at(i, check_layers)) ++i;
  }
}

void PhysicsSystem::pull_bodies() {
  world_.for_each_moved_body([this](ColliderHandle, void* user, const Pose& pose) {
    auto& c = *static_cast<Collider*>(user);
    Transform& t = c.object().transform();
    Pulled& last = pulled_[c.moving_slot_];
    // A free-flying bullet keeps its rotation bit for bit from step to step: setting it again
    // (a normalization and a compare) would leave the object as it is.
    const bool same_turn = !t.moved_since(last.at) && same_bits(pose.rotation, last.rotation);
    t.set_position(pose.position);
    if (!same_turn) t.set_rotation(pose.rotation);
    // What the object reads back now, so the next sync sees no move of its own.
    Moving& m = moving_[c.moving_slot_];
    m.pushed_pose = world_pose(c.object());
    m.synced_at = Transform::change_clock();
    last = {m.synced_at, pose.rotation};
  });
}

void PhysicsSystem::fixed_step(Engine&, float dt) {
  unloading_ = false;
  sync_transforms();
  world_.step(dt);
  pull_bodies();
  deliver();
}

void PhysicsSystem::begin_frame(Engine&) { unloading_ = false; }
void PhysicsSystem::scene_unloading(Engine&) { unloading_ = true; }

MoveResult PhysicsSystem::move(CharacterBody& body, Vec3 displacement) {
  flush();
  Collider* shape = body.shape_collider();
  if (!shape || !shape->handle_)
    throw ContractError("CharacterBody on '" + body.object().path() +
                        "' has no solid Collider in the physics world on its object (enabled, on an active object).");
  if (shape->motion_ != Motion::Kinematic)
    throw ContractError("CharacterBody on '" + body.object().path() + "' shares its object with a dynamic RigidBody.");
  sync(*shape);  // start from where the object is now, even if it was placed this frame
  MoveResult r = world_.move_character(shape->handle_, displacement);
  body.object().transform().set_position(r.position);
  Moving& m = moving_[shape->moving_slot_];
  m.pushed_pose = world_pose(body.object());
  m.synced_at = Transform::change_clock();
  if (!(m.pushed_pose == world_.pose(shape->handle_))) world_.set_pose(shape->handle_, m.pushed_pose);
  return r;
}

// --- 2D colliders ---

void PhysicsSystem::add(Collider2D& c) {
  if (c.system_) return;
  c.system_ = this;  // enters the 2D world at the next 2D cast, with the fields it has then
  colliders_2d_.push_back(&c);
}

void PhysicsSystem::remove(Collider2D& c) {
  if (c.system_ != this) return;
  world_2d_.destroy(c.handle_);
  c.handle_ = {};
  c.system_ = nullptr;
  erase_one(colliders_2d_, &c);
}

void PhysicsSystem::refresh(Collider2D& c) {
  if (c.system_ != this) return;
  world_2d_.destroy(c.handle_);
  c.handle_ = {};
}

void PhysicsSystem::sync_2d() {
  for (Collider2D* c : colliders_2d_) {
    const SceneObject& o = c->object();
    if (c->handle_ && o.layer() != c->layer_) refresh(*c);
    if (!c->handle_) {
      Collider2DDesc d = c->desc();
      d.layer = o.layer();
      d.pose = pose_2d(o);
      d.user = c;
      try {
        c->handle_ = world_2d_.create(d);
      } catch (const ContractError& e) {
        throw ContractError("Collider2D on '" + o.path() + "': " + e.what());
      }
      c->pushed_pose_ = d.pose;
      c->layer_ = d.layer;
      continue;
    }
    Pose2D p = pose_2d(o);
    if (p == c->pushed_pose_) continue;
    c->pushed_pose_ = p;
    world_2d_.set_pose(c->handle_, p);
  }
}

// --- installation ---

void register_physics_components(ComponentRegistry& registry) {
  registry.add<Collider>();
  registry.add<CharacterBody>();
  registry.add<RigidBody>();
  registry.add<Collider2D>();
}

std::unique_ptr<PhysicsSystem> install_physics(Engine& engine) {
  register_physics_components(engine.registry());
  return std::make_unique<PhysicsSystem>(engine);
}

}  // namespace ff
