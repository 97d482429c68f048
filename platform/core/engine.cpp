// The engine's objects, their lifecycle and the frame. The frame order is written once, in
// Engine::step; the helpers it calls live in engine_timers.cpp and engine_scenes.cpp.
#include "platform/core/engine.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <utility>
#include "platform/core/engine_internal.h"
#include "platform/core/errors.h"
#include "platform/services/log.h"

namespace ff {
namespace {

// Absorbs the rounding of summed float deltas, so 50 frames of 0.02 s make exactly 50 steps.
constexpr double kTimeEpsilon = 1e-6;

float sanitized_delta(float dt, float max_dt) {
  if (!std::isfinite(dt) || dt <= 0) return 0;
  return std::min(dt, max_dt);
}

}  // namespace

// --- errors and guards ------------------------------------------------------------------------

void EngineAccess::report_error(Engine& e, const Component* c, const char* what, std::exception_ptr error) {
  std::string message;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& ex) {
    message = ex.what();
  } catch (...) {
    message = "an exception that is not a std::exception";
  }
  std::string who = c ? c->type().name + " on '" + c->object().path() + "'" : std::string("an engine system");
  log().error("engine", who + ": " + what + " failed: " + message);
  if (e.config_.rethrow_errors && !e.impl_->strict_error) e.impl_->strict_error = error;
}

void BusyScope::finish() {
  auto& impl = EngineAccess::impl(engine_);
  finished_ = true;
  if (--impl.busy == 0 && impl.strict_error) std::rethrow_exception(std::exchange(impl.strict_error, nullptr));
}

LifecycleHold::~LifecycleHold() {
  if (ended_) return;
  try {
    EngineAccess::release(engine_);
  } catch (const std::exception& ex) {
    log().error("engine", std::string("bringing objects to life failed: ") + ex.what());
  }
}

void LifecycleHold::end() {
  ended_ = true;
  EngineAccess::release(engine_);
}

// --- lifecycle --------------------------------------------------------------------------------

void EngineAccess::release(Engine& e) {
  Engine::Impl& impl = *e.impl_;
  if (impl.hold <= 0) throw ContractError("Lifecycle hold released more often than taken.");
  if (--impl.hold > 0) return;
  std::vector<ObjectId> subtrees = std::move(impl.held_subtrees);
  impl.held_subtrees.clear();
  if (!subtrees.empty()) run_lifecycle(e, subtrees);
}

void EngineAccess::refresh(Engine& e, SceneObject& subtree) {
  if (e.impl_->hold > 0) {
    e.impl_->held_subtrees.push_back(subtree.id());
    return;
  }
  run_lifecycle(e, {subtree.id()});
}

void EngineAccess::sync_enabled(Engine& e, Component& c) {
  if (c.object_->dying_) return;
  bool live = c.created_ && c.active_and_enabled();
  if (live && !c.enable_notified_) {
    c.enable_notified_ = true;
    list_live(e, c);
    guarded(e, &c, "on_enable", [&] { c.on_enable(); });
  } else if (!live && c.enable_notified_) {
    c.enable_notified_ = false;
    unlist_live(e, c);
    guarded(e, &c, "on_disable", [&] { c.on_disable(); });
  }
}

void EngineAccess::run_lifecycle(Engine& e, const std::vector<ObjectId>& subtrees) {
  // Collect first: callbacks may add objects or components, which get their own refresh.
  std::vector<Component*> components;
  // Subtrees may overlap (a refreshed object and its parent): each object is taken once. One
  // subtree (a clone) meets each of its objects once anyway, and needs no set.
  const bool may_overlap = subtrees.size() > 1;
  std::unordered_set<uint32_t> seen;
  std::vector<SceneObject*> todo;
  for (ObjectId id : subtrees) {
    if (SceneObject* o = object_table::find(id)) todo.push_back(o);
    while (!todo.empty()) {
      SceneObject* o = todo.back();
      todo.pop_back();
      if (o->dying_ || (may_overlap && !seen.insert(o->id_.index).second)) continue;
      for (auto& c : o->components_) components.push_back(c.get());
      for (size_t i = o->children_.size(); i-- > 0;)
        if (SceneObject* child = object_table::find(o->children_[i])) todo.push_back(child);
    }
  }
  if (components.empty()) return;
  BusyScope busy(e);
  // Every component of the batch is created before any is enabled (scene load, clone).
  for (Component* c : components) {
    if (c->created_ || c->object_->dying_ || !c->object_->active_in_hierarchy()) continue;
    c->created_ = true;
    guarded(e, c, "on_create", [c] { c->on_create(); });
  }
  for (Component* c : components) sync_enabled(e, *c);
  busy.finish();
}

void EngineAccess::list_live(Engine& e, Component& c) {
  using Lists = Engine::Impl::LiveLists;
  Lists& live = e.impl_->live;
  const TypeInfo& t = c.type();
  if (t.has_fixed_step) live[Lists::kFixed].add(&c, c.walk_slots_[Lists::kFixed]);
  if (c.frame_batch_)
    join_batch(e, *c.frame_batch_, c, e.impl_->live_order++);
  else if (t.has_frame)
    live[Lists::kFrame].add(&c, c.walk_slots_[Lists::kFrame], false, e.impl_->live_order++);
  if (t.has_late_frame) live[Lists::kLate].add(&c, c.walk_slots_[Lists::kLate]);
  if (!c.started_) live[Lists::kToStart].add(&c, c.walk_slots_[Lists::kToStart]);
}

void EngineAccess::unlist_live(Engine& e, Component& c) {
  using Lists = Engine::Impl::LiveLists;
  Lists& live = e.impl_->live;
  for (int k = 0; k < 4; ++k)
    if (k == Lists::kFrame && c.frame_batch_)
      leave_batch(*c.frame_batch_, c);  // the slot is the batch's
    else
      live.lists[k].remove(&c, c.walk_slots_[k]);
}

void EngineAccess::set_late_resting(Engine& e, Component& c, bool resting) {
  using Lists = Engine::Impl::LiveLists;
  e.impl_->live[Lists::kLate].set_resting(&c, c.walk_slots_[Lists::kLate], resting);
}

Engine::Impl::LiveLists& EngineAccess::live_components(Engine& e) {
  Engine::Impl::LiveLists& live = e.impl_->live;
  for (int k = 0; k < 4; ++k) live.lists[k].compact([k](Component& c) -> uint32_t& { return c.walk_slots_[k]; });
  return live;
}

bool EngineAccess::under_template_root(const Engine& e, const SceneObject& o) {
  const SceneObject* r = &o;
  while (const SceneObject* p = r->parent()) r = p;
  return r->id_ == e.impl_->template_root;
}

void EngineAccess::discard_now(Engine& e, SceneObject& object) {
  std::vector<SceneObject*> order{&object};
  for (size_t i = 0; i < order.size(); ++i)
    for (ObjectId id : order[i]->children_)
      if (SceneObject* c = object_table::find(id)) order.push_back(c);
  if (SceneObject* p = object.parent())
    unlink_id(p->children_, object.id_);
  else if (e.impl_->roots_batch > 0)
    e.impl_->stale_roots = true;
  else
    unlink_id(e.roots_, object.id_);
  for (size_t i = order.size(); i-- > 0;) e.objects_.erase(order[i]->id_.index);
}

void EngineAccess::end_destroy_batch(Engine& e) {
  Engine::Impl& impl = *e.impl_;
  if (--impl.roots_batch > 0 || !impl.stale_roots) return;
  impl.stale_roots = false;
  std::erase_if(e.roots_, [](ObjectId id) { return object_table::find(id) == nullptr; });
}

// --- engine -----------------------------------------------------------------------------------

Engine::Engine(EngineConfig config) : impl_(std::make_unique<Impl>()), config_(std::move(config)), random_(config_.seed) {
  if (!std::isfinite(config_.fixed_delta_time) || config_.fixed_delta_time <= 0)
    throw ContractError("The fixed step must be a positive number of seconds.");
  if (!std::isfinite(config_.max_delta_time) || config_.max_delta_time <= 0)
    throw ContractError("The largest frame delta must be a positive number of seconds.");
  impl_->default_fixed_delta = config_.fixed_delta_time;
}

Engine::~Engine() {
  // No callbacks at tear-down: services and systems may already be gone.
  for (auto& [id, r] : impl_->sequences)
    if (r.handle) r.handle.destroy();
  impl_->sequences.clear();
  EngineAccess::detach_batches(*this);
  objects_.clear();
}

SceneObject& Engine::create_object(std::string name, SceneObject* parent) {
  if (parent && &parent->engine() != this)
    throw ContractError("Cannot create '" + name + "' under an object of another engine.");
  auto owned = std::make_unique<SceneObject>(*this, std::move(name));
  SceneObject& o = *owned;
  objects_.emplace(o.id_.index, std::move(owned));
  if (parent) {
    o.link_parent(parent);
    o.active_in_hierarchy_ = parent->active_in_hierarchy_;
    parent->children_.push_back(o.id_);
  } else {
    roots_.push_back(o.id_);
  }
  return o;
}

SceneObject* Engine::find(std::string_view path) const {
  size_t slash = path.find('/');
  std::string_view first = path.substr(0, slash);
  std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  if (first.empty()) return nullptr;
  for (ObjectId id : roots_) {
    SceneObject* root = object_table::find(id);
    if (!root || root->name() != first) continue;
    if (SceneObject* hit = root->find_path(rest)) return hit;
  }
  return nullptr;
}

SceneObject& Engine::template_root() {
  if (SceneObject* r = object_table::find(impl_->template_root)) return *r;
  SceneObject& r = create_object("Templates");
  std::erase(roots_, r.id_);  // outside the scene: never walked, never found by path
  r.active_self_ = false;     // so nothing under it is ever live
  r.refresh_activity();
  r.keep_ = true;
  impl_->template_root = r.id_;
  return r;
}

SceneObject* Engine::find_template(std::string_view name) const {
  SceneObject* r = object_table::find(impl_->template_root);
  return r ? r->find_child(name) : nullptr;
}

void Engine::set_fixed_delta_time(float dt) {
  if (!std::isfinite(dt) || dt <= 0) throw ContractError("The fixed step must be a positive number of seconds.");
  config_.fixed_delta_time = dt;
}

void Engine::add_system(EngineSystem& system) {
  if (std::find(impl_->systems.begin(), impl_->systems.end(), &system) == impl_->systems.end())
    impl_->systems.push_back(&system);
}

void Engine::remove_system(EngineSystem& system) { std::erase(impl_->systems, &system); }

void Engine::notify_components(SceneObject& object, const char* what, const std::function<void(Component&)>& fn) {
  std::vector<Component*> targets;
  for (auto& c : object.components_)
    if (c->enable_notified_ && c->active_and_enabled()) targets.push_back(c.get());
  if (targets.empty()) return;
  BusyScope busy(*this);
  for (Component* c : targets)
    if (c->active_and_enabled()) EngineAccess::guarded(*this, c, what, [&] { fn(*c); });
  busy.finish();
}

std::shared_ptr<void>& Engine::class_wide_slot(const void* key) { return impl_->class_wide[key]; }

namespace detail {
void report_missing_service(const std::string& type_name) {
  throw ContractError("No " + type_name + " service is provided to the engine.");
}
}  // namespace detail

// --- the frame --------------------------------------------------------------------------------

void Engine::step(float dt) {
  if (impl_->busy > 0) throw ContractError("Engine::step was called from inside a frame or a callback.");
  BusyScope busy(*this);
  Impl& impl = *impl_;
  const float frame_dt = sanitized_delta(dt, config_.max_delta_time);
  ++frame_;
  delta_time_ = frame_dt;
  time_ += frame_dt;
  // A system may add or remove systems while called: the frame calls those there when it
  // began, from a copy kept in a buffer that lives with the engine (no allocation per frame;
  // step never runs inside itself).
  std::vector<EngineSystem*>& systems = impl.frame_systems;
  systems.assign(impl.systems.begin(), impl.systems.end());
  auto each_system = [this, &systems](const char* what, auto&& call) {
    for (EngineSystem* s : systems) EngineAccess::guarded(*this, nullptr, what, [&] { call(*s); });
  };
  // The lists hold the live components: those that become live during a walk are appended
  // and wait for their on_start; those that stop leave a hole at once. Live means on_enable
  // delivered and on_disable not, which every change of activity or enabling brings up to
  // date before it returns, so no entry needs its object read to be checked.
  using Lists = Impl::LiveLists;
  // A crowd's components and objects lie scattered through the heap, and a callback mostly
  // reads its component, its object's transform and those above it: one after another, each
  // found through the last. The walk asks for them ahead instead, in stages (the component's
  // first two lines some entries ahead, its transform once that has come, then the parent's and the
  // grandparent's, and the one more place a component may name), so the misses of many
  // entries overlap. Asking reads only lines asked for stages earlier and never changes anything.
  auto each_live = [this](Lists::Kind kind, auto&& call) {
    // A resting entry (walk_list.h) is passed over by its mark alone: neither read nor asked for.
    const WalkList& list = EngineAccess::live_components(*this)[kind];
    const size_t n = list.size();
    constexpr size_t kComponentAhead = 24, kTransformAhead = 16, kParentAhead = 10, kGrandparentAhead = 5;
    auto transform_of = [&list](size_t at) -> const Transform* {
      const Component* c = list.awake(at);
      return c ? &c->object_->transform_ : nullptr;
    };
    for (size_t i = 0; i < n; ++i) {
      if (i + kComponentAhead < n)
        if (const Component* c = list.awake(i + kComponentAhead)) {
          __builtin_prefetch(c);
          __builtin_prefetch(reinterpret_cast<const char*>(c) + 64);  // the base fills most of the first line
        }
      if (i + kTransformAhead < n)
        if (const Component* c = list.awake(i + kTransformAhead)) {
          __builtin_prefetch(&c->object_->transform_);
          if (c->walk_hint_) __builtin_prefetch(c->walk_hint_);
        }
      if (i + kParentAhead < n)
        if (const Transform* t = transform_of(i + kParentAhead)) __builtin_prefetch(t->parent());
      if (i + kGrandparentAhead < n)
        if (const Transform* t = transform_of(i + kGrandparentAhead); t && t->parent())
          __builtin_prefetch(t->parent()->parent());
      Component* c = list.awake(i);
      if (!c || !c->started_ || !c->enable_notified_) continue;
      call(*c, i);
    }
  };

  // 1. input snapshot for the frame
  each_system("begin_frame", [this](EngineSystem& s) { s.begin_frame(*this); });

  // 2. fixed steps: components, then systems (physics step and its contact notifications)
  impl.accumulator += frame_dt;
  const float fixed_dt = config_.fixed_delta_time;
  while (impl.accumulator + kTimeEpsilon >= fixed_dt) {
    impl.accumulator = std::max(0.0, impl.accumulator - fixed_dt);
    in_fixed_step_ = true;
    delta_time_ = fixed_dt;
    each_live(Lists::kFixed, [this](Component& c, size_t) {
      EngineAccess::guarded(*this, &c, "on_fixed_step", [&] { c.on_fixed_step(); });
    });
    each_system("fixed_step", [this, fixed_dt](EngineSystem& s) { s.fixed_step(*this, fixed_dt); });
    in_fixed_step_ = false;
    delta_time_ = frame_dt;
  }

  // 3. on_start for components that became live since the last frame (only a change to who is
  //    live can bring one; the walk goes by index since a start may change the lists)
  if (!impl.live[Lists::kToStart].empty()) {
    std::vector<Component*>& starting = impl.starting;  // step never runs inside itself
    impl.live[Lists::kToStart].take_into(starting);
    for (Component* c : starting) {
      if (!c) continue;
      WalkList& waiting = impl.live[Lists::kToStart];
      uint32_t& slot = c->walk_slots_[Lists::kToStart];
      waiting.remove(c, slot);  // it may have stopped and come back, and be waiting again
      if (c->started_ || !c->enable_notified_) continue;  // one that comes back later waits again
      if (!c->active_and_enabled()) {
        waiting.add(c, slot);  // not brought up to date yet: next frame
        continue;
      }
      c->started_ = true;
      EngineAccess::batch_member_started(*c);
      EngineAccess::guarded(*this, c, "on_start", [c] { c->on_start(); });
    }
  }

  // 4. on_frame, frame batches each at the place of its first due member
  EngineAccess::begin_batch_walk(*this);
  uint64_t next_batch = impl.frame_batches.empty() ? UINT64_MAX : EngineAccess::run_batches_before(*this, 0);
  const WalkList& frame_list = impl.live[Lists::kFrame];
  each_live(Lists::kFrame, [this, &next_batch, &frame_list](Component& c, size_t i) {
    if (const uint64_t order = frame_list.order(i); order > next_batch)
      next_batch = EngineAccess::run_batches_before(*this, order);
    EngineAccess::guarded(*this, &c, "on_frame", [&] { c.on_frame(); });
  });
  if (next_batch != UINT64_MAX) EngineAccess::run_batches_before(*this, UINT64_MAX);

  // 5. due scheduled calls, in due-time order (ties: order of scheduling)
  EngineAccess::run_scheduled(*this);

  // 6. due timed sequences resume
  EngineAccess::resume_due_sequences(*this);

  // 7. systems advance (particles, animation and their events), then on_late_frame
  each_system("advance", [this, frame_dt](EngineSystem& s) { s.advance(*this, frame_dt); });
  each_live(Lists::kLate, [this](Component& c, size_t) {
    EngineAccess::guarded(*this, &c, "on_late_frame", [&] { c.on_late_frame(); });
  });

  // 8. render: the client draws between step() calls

  // 9. end of frame: pending destructions, then a requested scene change
  EngineAccess::end_of_frame(*this);
  busy.finish();
}

}  // namespace ff
