// Engine internals shared by the core's own .cpp files (engine, timers, scenes, cloning, the
// scene loader). Not for use outside platform/core.
//
// Lifecycle hold: while held, new objects and components get no on_create/on_enable; the
// subtrees touched are remembered and brought to life, in order, when the last hold ends. The
// loader and clone build whole subtrees this way so every value is set before any callback.
#pragma once
#include <algorithm>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "platform/core/engine.h"
#include "platform/core/frame_batch.h"
#include "platform/core/walk_list.h"

namespace ff {

// Takes an object's id out of its parent's children or the scene roots, keeping the order. An
// id is listed once, so the search stops there and only the ids after it move: a set of
// thousands of enemies losing one pays a part of one pass, not a compare and a write per id.
inline void unlink_id(std::vector<ObjectId>& list, ObjectId id) {
  if (auto it = std::find(list.begin(), list.end(), id); it != list.end()) list.erase(it);
}

struct Engine::Impl {
  struct Scheduled {
    double due = 0;
    uint64_t order = 0;  // scheduling order breaks ties
    ObjectId owner{};
    Component* target = nullptr;
    const RoutineInfo* routine = nullptr;
    // The heap order of `scheduled`: the soonest (then the first scheduled) on top.
    static bool later(const Scheduled& a, const Scheduled& b) { return a.due != b.due ? a.due > b.due : a.order > b.order; }
  };
  struct Running {
    ObjectId owner{};
    Component* component = nullptr;
    Sequence::Handle handle{};
    bool stopped = false;
  };

  std::vector<EngineSystem*> systems;
  std::vector<EngineSystem*> frame_systems;  // Engine::step's copy of systems, reused frame to frame
  std::vector<Component*> starting;  // Engine::step's components to start this frame, reused likewise
  std::vector<Scheduled> scheduled;  // a heap by Scheduled::later
  std::vector<Scheduled> due_now;    // run_scheduled's calls taken out this frame, reused frame to frame
  uint64_t schedule_order = 0;
  std::map<uint64_t, Running> sequences;  // by id, which is also start order
  uint64_t next_sequence_id = 1;
  std::vector<uint64_t> resuming;  // ids being resumed right now (a sequence may start another)
  std::vector<ObjectId> pending_destroy;
  double accumulator = 0;    // game time not yet consumed by fixed steps
  float default_fixed_delta = 0.02f;  // what a scene without its own fixed step gets
  LayerMatrix scene_layers;           // the open scene's; set by each clean scene load
  int busy = 0;              // > 0 while a frame or a batch of callbacks runs
  std::exception_ptr strict_error;  // strict mode: first callback error, rethrown when not busy
  int hold = 0;
  std::vector<ObjectId> held_subtrees;  // to bring to life when the hold ends
  // While > 0 (a batch of destructions), an ended root stays in roots_ as a stale id, which
  // every reader of roots_ passes over, and the batch takes them all out in one pass at its end:
  // ten thousand effects ending in one frame would otherwise move the list once each.
  int roots_batch = 0;
  bool stale_roots = false;
  ObjectId template_root{};
  std::map<const void*, std::shared_ptr<void>> class_wide;  // Engine::class_wide<T>(), by type key

  // The frame walks' lists, kept as components come and go instead of rebuilt from the scene:
  // a component is appended when it becomes live (so a loaded scene's are in scene order, and
  // a later one follows those already live) and leaves a hole when it stops.
  struct LiveLists {
    enum Kind { kFixed, kFrame, kLate, kToStart };
    WalkList lists[4];  // by Kind: own on_fixed_step, own on_frame, own on_late_frame, not yet started
    WalkList& operator[](Kind k) { return lists[k]; }
  };
  LiveLists live;
  // Every component that becomes live takes the next number (its order in the on_frame walk),
  // whether it enters the walk's list or a frame batch; the walk runs a batch just before the
  // first entry numbered after the batch's first due member.
  uint64_t live_order = 0;
  std::vector<FrameBatch*> frame_batches;  // those with members, in the order they got their first
};

struct EngineAccess {
  // Logs a callback's failure (tag "engine", the component type and object path). In strict
  // mode the first error is kept and rethrown when the outermost busy scope finishes, so the
  // engine is never left half-way through a frame or a destruction.
  static void report_error(Engine& e, const Component* c, const char* what, std::exception_ptr error);
  template <class F>
  static void guarded(Engine& e, const Component* c, const char* what, F&& f) {
    try {
      f();
    } catch (...) {
      report_error(e, c, what, std::current_exception());
    }
  }
  // Brings to life (on_create, then on_enable/on_disable) the components of these subtrees.
  static void run_lifecycle(Engine& e, const std::vector<ObjectId>& subtrees);
  static void sync_enabled(Engine& e, Component& c);
  // Ends an object now, with on_disable/on_destroy and its sequences. Its scheduled calls stay
  // (pointing at freed components) until drop_orphaned_calls, which the caller runs once
  // after a batch of destructions and before any scheduled call can run: one pass over the
  // calls per batch, not one per ended object.
  static void destroy_now(Engine& e, SceneObject& object);
  // Opens and closes a batch of destructions (see Impl::roots_batch); nested batches are fine.
  static void begin_destroy_batch(Engine& e) { ++e.impl_->roots_batch; }
  static void end_destroy_batch(Engine& e);
  static void drop_orphaned_calls(Engine& e);  // calls whose object is gone
  static void end_of_frame(Engine& e);
  // Ends every object not kept across scenes, then loads `entry` (no frame may be running).
  static void change_scene(Engine& e, const SceneEntry& entry);
  static void run_scheduled(Engine& e);
  static void resume_due_sequences(Engine& e);
  static void resume(Engine& e, uint64_t sequence_id);
  static void end_sequence(Engine& e, uint64_t sequence_id);  // destroys it, or marks it if running
  // The walks' lists, their holes squeezed out when there are many; valid until the next change.
  static Engine::Impl::LiveLists& live_components(Engine& e);
  // A component's on_enable/on_disable state changed (sync_enabled, destruction).
  static void list_live(Engine& e, Component& c);
  static void unlist_live(Engine& e, Component& c);
  // Marks a live component resting (or not) in the on_late_frame walk; nothing when it is not
  // listed there. Safe during the walk: a mark changes, nothing moves.
  static void set_late_resting(Engine& e, Component& c, bool resting);
  static bool under_template_root(const Engine& e, const SceneObject& o);
  // Frame batches (frame_batch.cpp). A live component joins its batch (numbered `order`) or
  // leaves it; a member's on_start is about to run (its frames are due from now on).
  static constexpr int kBatchSlot = Engine::Impl::LiveLists::kFrame;  // a member's slot in its batch
  static void join_batch(Engine& e, FrameBatch& b, Component& c, uint64_t order);
  static void leave_batch(FrameBatch& b, Component& c);
  static void batch_member_started(Component& c);
  // The on_frame walk: squeezes every batch and fixes what it runs this frame; then, before the
  // walk calls its entry numbered `order`, runs the batches whose place comes first, in place
  // order, and returns the number of the next place (UINT64_MAX: none).
  static void begin_batch_walk(Engine& e);
  static uint64_t run_batches_before(Engine& e, uint64_t order);
  // The engine is going: the batches forget its members without touching them.
  static void detach_batches(Engine& e);
  static void forget_batch(FrameBatch& b);  // the batch is going
  // Nested holds are fine; the callbacks run when the outermost ends.
  static void hold(Engine& e) { ++e.impl_->hold; }
  static void release(Engine& e);
  // Frees an object and its subtree at once, without callbacks. Only for objects that never
  // came to life (a load that failed, a validation run).
  static void discard_now(Engine& e, SceneObject& object);
  // Brings a subtree's lifecycle up to date now, or, while held, when the hold ends (the
  // holder calls this for what it built, in scene order).
  static void refresh(Engine& e, SceneObject& subtree);
  // A scene file loaded clean: keeps its layer matrix and tells the systems (scene_loaded).
  static void scene_loaded(Engine& e, const LayerMatrix& layers);
  // The same after a change made through the public API (activity, parent, enabled, a new
  // component). Ignored while held: the holder refreshes what it builds.
  static void changed(Engine& e, SceneObject& subtree) {
    if (e.impl_->hold == 0) refresh(e, subtree);
  }
  // Copies a subtree without running any callback (the caller holds or brings it to life).
  static SceneObject& copy_subtree(Engine& e, const SceneObject& original, SceneObject* parent);
  static Engine::Impl& impl(Engine& e) { return *e.impl_; }
};

// RAII form of EngineAccess::hold/release. end() releases on the normal path (callbacks run
// there); leaving the scope by an exception releases without letting errors escape the
// destructor.
class LifecycleHold {
 public:
  explicit LifecycleHold(Engine& e) : engine_(e) { EngineAccess::hold(e); }
  ~LifecycleHold();
  void end();
  LifecycleHold(const LifecycleHold&) = delete;
  LifecycleHold& operator=(const LifecycleHold&) = delete;

 private:
  Engine& engine_;
  bool ended_ = false;
};

// Marks the engine busy for a batch of callbacks. finish() on the normal path rethrows a
// strict-mode error once the outermost scope ends.
class BusyScope {
 public:
  explicit BusyScope(Engine& e) : engine_(e) { ++EngineAccess::impl(e).busy; }
  ~BusyScope() {
    if (!finished_) --EngineAccess::impl(engine_).busy;
  }
  void finish();
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  Engine& engine_;
  bool finished_ = false;
};

}  // namespace ff
