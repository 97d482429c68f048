// Components: the behaviour attached to scene objects. The engine calls these in the one frame
// order written down in engine.h.
//
// Callback contract:
//  - on_create: once, the first time the object is active in the hierarchy (scene load, clone,
//    or a later first activation). At scene load every active component gets on_create before
//    any gets on_start.
//  - on_enable / on_disable: each time the component becomes (in)active-and-enabled.
//  - on_start: once, before the component's first on_frame.
//  - disabled components and inactive objects get no frame, step or contact callbacks.
//  - contact callbacks go to the components on the collider's own object.
// Pitfall: a component declares FF_COMPONENT(Class) and a static describe() (reflection.h),
// and its module registers it (registry.h); an unregistered type cannot be loaded from data.
#pragma once
#include <cstdint>
#include <string_view>
#include "platform/core/ref.h"
#include "platform/core/scene_object.h"

namespace ff {

class Engine;
class FrameBatch;
class Collider;    // platform/physics
class Collider2D;  // platform/physics
struct Collision;  // platform/physics
class Sequence;
class SequenceHandle;
struct TypeInfo;

class Component {
 public:
  Component() = default;
  virtual ~Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  virtual const TypeInfo& type() const = 0;

  SceneObject& object() const { return *object_; }
  Transform& transform() const { return object_->transform(); }
  Engine& engine() const { return *engine_; }

  bool enabled() const { return enabled_; }
  void set_enabled(bool e);
  bool active_and_enabled() const { return enabled_ && object_->active_in_hierarchy(); }
  // Its on_enable has run and its on_disable not since: the state the engine's walks go by.
  // The same as active_and_enabled() except while a scene load or clone is being built, and
  // read without touching the object.
  bool live() const { return enable_notified_; }

  // Runs one of this component's routines (declared in describe) after `delay` game seconds.
  // Unknown name: ContractError at once. Dropped if the object is destroyed first.
  void schedule(std::string_view routine, float delay);
  // Starts a timed sequence owned by this component's object; it runs at once to its first wait.
  SequenceHandle start_sequence(Sequence sequence);

  // Takes it back into the on_late_frame walk when it rests there (rest_late_frames); nothing
  // otherwise. Whoever changes what a resting component shows calls this (or wake_object).
  void wake();
  // Wakes every component of its object: the components of one object read each other (a world
  // bar its image), so a change to one, a field edit through reflection say, may be what
  // another rests on.
  void wake_object() const;

  virtual void on_create() {}
  virtual void on_enable() {}
  virtual void on_disable() {}
  virtual void on_start() {}
  virtual void on_frame() {}
  virtual void on_late_frame() {}
  virtual void on_fixed_step() {}
  virtual void on_trigger_begin(Collider& /*other*/) {}
  virtual void on_trigger_end(Collider& /*other*/) {}
  virtual void on_collision_begin(const Collision& /*collision*/) {}
  virtual void on_trigger_begin_2d(Collider2D& /*other*/) {}
  virtual void on_trigger_end_2d(Collider2D& /*other*/) {}
  virtual void on_particle_hit(SceneObject& /*other*/) {}
  virtual void on_destroy() {}

 protected:
  // Names one more place the frame callbacks read every frame besides the component itself and
  // its object's transforms (a world bar's image): the frame walks ask for it ahead, with the
  // rest. Only ever asked for, never read through, so a stale hint costs nothing but the ask.
  void set_walk_hint(const void* place) { walk_hint_ = place; }
  // Hands this component's frames to `batch` (frame_batch.h): from now on the on_frame walk never
  // calls it, and the batch does its frame with the other members' in one pass. Call it from
  // on_create, before the component first becomes live (ContractError later, or for a batch of
  // another engine's components).
  void run_frames_in(FrameBatch& batch);
  // Until woken (wake, wake_object) the on_late_frame walk passes over it by a packed mark,
  // without reading it: for a component whose late frame has nothing to do until something it
  // shows changes. Becoming live again (enabled, its object activated) wakes it too.
  void rest_late_frames();

 private:
  friend class Engine;
  friend class SceneObject;
  friend struct EngineAccess;
  SceneObject* object_ = nullptr;
  Engine* engine_ = nullptr;  // the object's, kept here so engine() does not read the object
  const void* walk_hint_ = nullptr;
  FrameBatch* frame_batch_ = nullptr;  // set: its slot in the batch is walk_slots_[1], the frame walk's
  bool enabled_ = true;
  bool created_ = false;
  bool started_ = false;
  bool enable_notified_ = false;  // on_enable delivered and not yet matched by on_disable
  // Its places in the engine's frame-walk lists (fixed, frame, late, waiting to start).
  uint32_t walk_slots_[4] = {UINT32_MAX, UINT32_MAX, UINT32_MAX, UINT32_MAX};
};

template <class T>
Ref<T>::Ref(T* component) {
  if (component) {
    owner_ = component->object().id();
    component_ = component;
  }
}

template <class T>
T* Ref<T>::operator->() const {
  T* c = get();
  if (!c) report_null_ref(is_set() ? "a component reference whose object was destroyed" : "an empty component reference");
  return c;
}

}  // namespace ff
