/*
 * Keeps the tree of scene objects: who is whose parent, which objects are active, and which
 * components each one owns. Children and roots are listed by id and looked up in object_table, so
 * code walking a list must expect an entry that is gone. Whether an object is active in the
 * hierarchy is cached, and refresh_activity has to run after a change of parent or of the object's
 * own flag. The engine is told through EngineAccess::changed once such a change is complete.
 */
#include "platform/core/scene_object.h"

#include <algorithm>
#include "platform/core/engine_internal.h"
#include "platform/core/errors.h"

namespace ff {

SceneObject::SceneObject(Engine& engine, std::string name)
    : engine_(&engine), name_(std::move(name)), transform_(*this) {
  id_ = object_table::add(this);
}

SceneObject::~SceneObject() {
  components_.clear();  // components may still look at their object while they go
  // Only children that still name this object as their parent are detached; a child that has moved
  // elsewhere keeps its new one.
  for (ObjectId id : children_)
    if (SceneObject* c = object_table::find(id); c && c->parent_ == this) c->link_parent(nullptr);
  // Comes last, so the id still resolves while components and children are being let go.
  object_table::remove(id_);
}

void SceneObject::refresh_activity() {
  // Relies on the parent's cached value, so the update must run from the top down.
  const bool now = active_self_ && (!parent_ || parent_->active_in_hierarchy_);
  if (now == active_in_hierarchy_) return;  // the subtree below already agrees
  active_in_hierarchy_ = now;
  for (ObjectId id : children_)
    if (SceneObject* c = object_table::find(id)) c->refresh_activity();
}

void SceneObject::set_active(bool active) {
  if (active_self_ == active) return;
  bool before = active_in_hierarchy();
  active_self_ = active;
  refresh_activity();
  // Switching on a child of an inactive parent changes its own flag but not its effective state,
  // so the engine is not told.
  if (before != active_in_hierarchy()) EngineAccess::changed(*engine_, *this);
}

SceneObject& SceneObject::root() {
  SceneObject* o = this;
  while (SceneObject* p = o->parent()) o = p;
  return *o;
}

void SceneObject::set_parent(SceneObject* new_parent, bool keep_world) {
  if (new_parent == parent()) return;
  // Both checks come before any change, so a throw leaves the tree as it was. The walk starts at
  // new_parent itself, which also refuses making an object its own parent.
  if (new_parent) {
    if (&new_parent->engine() != engine_)
      throw ContractError("Cannot move '" + path() + "' under an object of another engine.");
    for (const SceneObject* a = new_parent; a; a = a->parent())
      if (a == this) throw ContractError("Cannot move '" + path() + "' under its own descendant '" + new_parent->path() + "'.");
  }
  // Has to be read before relinking, as world values depend on the parent.
  Vec3 world_position = transform_.position();
  Quat world_rotation = transform_.rotation();
  Vec3 world_scale = transform_.lossy_scale();
  bool was_active = active_in_hierarchy();

  auto& from = parent() ? parent()->children_ : engine_->roots_;
  unlink_id(from, id_);
  link_parent(new_parent);
  (new_parent ? new_parent->children_ : engine_->roots_).push_back(id_);
  refresh_activity();
  transform_.stamp();

  if (keep_world) {
    transform_.set_position(world_position);
    transform_.set_rotation(world_rotation);
    // World scale 6 under a parent of scale 2 gives local scale 3. On an axis where the parent's
    // scale is 0 the world value is used undivided.
    Vec3 ps = new_parent ? new_parent->transform_.lossy_scale() : Vec3::one();
    auto div = [](float a, float b) { return b == 0 ? a : a / b; };
    transform_.set_local_scale({div(world_scale.x, ps.x), div(world_scale.y, ps.y), div(world_scale.z, ps.z)});
  }
  if (was_active != active_in_hierarchy()) EngineAccess::changed(*engine_, *this);
}

SceneObject& SceneObject::child(size_t i) const {
  if (i >= children_.size())
    throw ContractError("Child " + std::to_string(i) + " is outside the children of '" + path() + "' (" +
                        std::to_string(children_.size()) + ").");
  SceneObject* c = object_table::find(children_[i]);
  if (!c) throw ContractError("Child " + std::to_string(i) + " of '" + path() + "' is gone.");
  return *c;
}

SceneObject* SceneObject::find_child(std::string_view name) const {
  for (ObjectId id : children_)
    if (SceneObject* c = object_table::find(id); c && c->name_ == name) return c;
  return nullptr;
}

Component* SceneObject::component_named(std::string_view type_name) const {
  for (const auto& c : components_)
    if (c->type().name == type_name) return c.get();
  return nullptr;
}

SceneObject* SceneObject::find_path(std::string_view path) const {
  // An empty path gives the object itself.
  const SceneObject* o = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (part.empty()) continue;  // tolerate "A//B" and a trailing slash
    o = o->find_child(part);
    if (!o) return nullptr;
  }
  return const_cast<SceneObject*>(o);
}

std::string SceneObject::path() const {
  std::string p = name_;
  for (const SceneObject* o = parent(); o; o = o->parent()) p = o->name_ + "/" + p;
  return p;
}

Component& SceneObject::add_component(std::unique_ptr<Component> c) {
  if (!c) throw ContractError("Tried to add an empty component to '" + path() + "'.");
  if (c->object_) throw ContractError("A component of '" + c->object_->path() + "' cannot be added to '" + path() + "' too.");
  if (dying_) throw ContractError("Cannot add a component to '" + path() + "' while it is being destroyed.");
  // The object owns the component from here on; a set object_ is what makes a second add throw.
  c->object_ = this;
  c->engine_ = engine_;
  components_.push_back(std::move(c));
  Component& added = *components_.back();
  if (active_in_hierarchy()) EngineAccess::changed(*engine_, *this);
  return added;
}

void SceneObject::keep_across_scenes() {
  // Only a root can be kept, so a child is first moved to the top, holding its place in the world.
  if (parent()) set_parent(nullptr, true);
  keep_ = true;
}

void SceneObject::destroy() {
  // Destruction is only queued here, and the flag keeps repeated calls from queuing the id twice.
  if (destroy_pending_ || dying_) return;
  destroy_pending_ = true;
  EngineAccess::impl(*engine_).pending_destroy.push_back(id_);
}

}  // namespace ff
