// Ending objects and switching scenes. Both happen at the end of the frame (or at start-up),
// never in the middle of a walk, so callbacks can ask for them at any time.
#include <algorithm>
#include "platform/core/engine_internal.h"
#include "platform/core/errors.h"
#include "platform/core/scene_loader.h"
#include "platform/services/log.h"

namespace ff {
namespace {

// A batch of destructions for as long as it lives (EngineAccess::begin_destroy_batch).
class DestroyBatch {
 public:
  explicit DestroyBatch(Engine& e) : engine_(e) { EngineAccess::begin_destroy_batch(e); }
  ~DestroyBatch() { EngineAccess::end_destroy_batch(engine_); }
  DestroyBatch(const DestroyBatch&) = delete;
  DestroyBatch& operator=(const DestroyBatch&) = delete;

 private:
  Engine& engine_;
};

std::vector<SceneObject*> subtree_of(SceneObject& root) {
  std::vector<SceneObject*> order{&root};
  for (size_t i = 0; i < order.size(); ++i)
    for (size_t c = 0; c < order[i]->child_count(); ++c) order.push_back(&order[i]->child(c));
  return order;
}

}  // namespace

void EngineAccess::destroy_now(Engine& e, SceneObject& root) {
  std::vector<SceneObject*> objects = subtree_of(root);
  for (SceneObject* o : objects) o->dying_ = true;  // no activation callbacks from here on
  BusyScope busy(e);
  for (SceneObject* o : objects)
    for (auto& c : o->components_)
      if (c->enable_notified_) {
        c->enable_notified_ = false;
        unlist_live(e, *c);
        guarded(e, c.get(), "on_disable", [&] { c->on_disable(); });
      }
  for (SceneObject* o : objects)
    for (auto& c : o->components_)
      if (c->created_) guarded(e, c.get(), "on_destroy", [&] { c->on_destroy(); });

  // Callbacks may have hung new objects under the dying ones: they go too.
  objects = subtree_of(root);
  for (SceneObject* o : objects) o->dying_ = true;
  auto systems = e.impl_->systems;
  for (SceneObject* o : objects)
    for (EngineSystem* s : systems) guarded(e, nullptr, "object_destroyed", [&] { s->object_destroyed(*o); });

  // The sequences these objects own end in id order. The objects' slots are sorted for the
  // look-ups: a bullet's subtree is an object or two, and a hash set of them cost more than the
  // walk over every running sequence it serves.
  if (!e.impl_->sequences.empty()) {
    std::vector<uint32_t> gone;
    gone.reserve(objects.size());
    for (SceneObject* o : objects) gone.push_back(o->id_.index);
    std::sort(gone.begin(), gone.end());
    std::vector<uint64_t> sequences;
    for (const auto& [id, r] : e.impl_->sequences)
      if (std::binary_search(gone.begin(), gone.end(), r.owner.index)) sequences.push_back(id);
    for (uint64_t id : sequences) end_sequence(e, id);
  }
  // Their scheduled calls are dropped by drop_orphaned_calls, once for every object ended in
  // this pass: nothing runs a scheduled call before then.

  discard_now(e, root);
  busy.finish();
}

namespace {

// Takes calls[i] out of the heap (ordered by `later`, soonest on top) and mends the heap around
// the call that fills its place.
template <class Call, class Later>
void erase_from_heap(std::vector<Call>& calls, size_t i, Later later) {
  calls[i] = calls.back();
  calls.pop_back();
  const size_t n = calls.size();
  if (i >= n) return;
  if (i > 0 && later(calls[(i - 1) / 2], calls[i])) {
    for (; i > 0 && later(calls[(i - 1) / 2], calls[i]); i = (i - 1) / 2)
      std::swap(calls[(i - 1) / 2], calls[i]);
    return;
  }
  for (size_t child; (child = 2 * i + 1) < n; i = child) {
    if (child + 1 < n && later(calls[child], calls[child + 1])) ++child;
    if (!later(calls[i], calls[child])) return;
    std::swap(calls[i], calls[child]);
  }
}

}  // namespace

// A frame's ended bullets each leave a call among a thousand waiting ones: each is taken out
// where it sits instead of the whole heap being built again. No two calls tie (due time, then
// scheduling order), so the order they run in does not depend on how the heap is laid out.
// The walk goes from the back: every call behind the one looked at has been kept, and taking
// one out moves only kept calls behind it, or one from in front (a parent sifted down) into
// its place, which is looked at again.
void EngineAccess::drop_orphaned_calls(Engine& e) {
  auto& calls = e.impl_->scheduled;
  for (size_t i = calls.size(); i-- > 0;)
    while (i < calls.size() && !object_table::find(calls[i].owner)) erase_from_heap(calls, i, Engine::Impl::Scheduled::later);
}

void EngineAccess::end_of_frame(Engine& e) {
  auto& pending = e.impl_->pending_destroy;
  {
    DestroyBatch batch(e);
    // Index loop: on_destroy callbacks may destroy more objects, which go in this same pass.
    for (size_t i = 0; i < pending.size(); ++i) {
      SceneObject* o = object_table::find(pending[i]);
      if (o && &o->engine() == &e && !o->dying_) destroy_now(e, *o);
    }
  }
  const bool ended_any = !pending.empty();
  pending.clear();
  if (ended_any) drop_orphaned_calls(e);
  if (e.pending_scene_ >= 0) {
    SceneEntry entry = e.catalog_.at(static_cast<size_t>(e.pending_scene_));
    e.pending_scene_ = -1;
    change_scene(e, entry);
  }
}

void EngineAccess::change_scene(Engine& e, const SceneEntry& entry) {
  auto systems = e.impl_->systems;
  for (EngineSystem* s : systems) guarded(e, nullptr, "scene_unloading", [&] { s->scene_unloading(e); });
  // Repeat: on_destroy of the scene's objects may create or destroy further objects.
  for (int round = 0; round < 100; ++round) {
    DestroyBatch batch(e);
    std::vector<ObjectId> doomed;
    for (ObjectId id : e.roots_)
      if (SceneObject* o = object_table::find(id); o && !o->keep_) doomed.push_back(id);
    for (ObjectId id : e.impl_->pending_destroy) doomed.push_back(id);
    e.impl_->pending_destroy.clear();
    if (doomed.empty()) break;
    for (ObjectId id : doomed)
      if (SceneObject* o = object_table::find(id); o && !o->dying_) destroy_now(e, *o);
  }
  drop_orphaned_calls(e);
  e.scene_index_ = entry.build_index;
  e.scene_name_ = entry.names.empty() ? entry.file.stem().string() : entry.names.front();
  e.config_.fixed_delta_time = e.impl_->default_fixed_delta;
  e.impl_->accumulator = 0;
  try {
    load_scene_file(e, entry.file, e.config_.content_dir);
  } catch (const LoadError& err) {
    e.scene_index_ = -1;
    e.scene_name_.clear();
    log().error("scene", "cannot open scene '" + entry.file.generic_string() + "': " + err.what());
    throw;
  }
  if (e.on_scene_loaded) e.on_scene_loaded(e.scene_index_, e.scene_name_);
}

void EngineAccess::scene_loaded(Engine& e, const LayerMatrix& layers) {
  e.impl_->scene_layers = layers;
  auto systems = e.impl_->systems;
  for (EngineSystem* s : systems) guarded(e, nullptr, "scene_loaded", [&] { s->scene_loaded(e); });
}

const LayerMatrix& Engine::scene_layers() const { return impl_->scene_layers; }

void Engine::set_scene_catalog(std::vector<SceneEntry> entries) {
  catalog_ = std::move(entries);
  pending_scene_ = -1;
}

const SceneEntry* Engine::find_scene(std::string_view name) const {
  for (const auto& s : catalog_)
    if (std::find(s.names.begin(), s.names.end(), name) != s.names.end()) return &s;
  return nullptr;
}

void Engine::open_scene(int build_index) {
  for (size_t i = 0; i < catalog_.size(); ++i)
    if (catalog_[i].build_index == build_index && build_index >= 0) {
      pending_scene_ = static_cast<int>(i);
      return;
    }
  throw ContractError("There is no scene with build index " + std::to_string(build_index) + " (" +
                      std::to_string(catalog_.size()) + " scenes in the catalog).");
}

void Engine::open_scene(std::string_view name) {
  const SceneEntry* s = find_scene(name);
  if (!s) throw ContractError("There is no scene named '" + std::string(name) + "' in the catalog.");
  pending_scene_ = static_cast<int>(s - catalog_.data());
}

void Engine::load_scene_now(const SceneEntry& entry) {
  if (impl_->busy > 0) throw ContractError("load_scene_now cannot run inside a frame or a callback; use open_scene.");
  BusyScope busy(*this);
  pending_scene_ = -1;
  EngineAccess::change_scene(*this, entry);
  busy.finish();
}

}  // namespace ff
