// A scene object: name, tag, layer, own active flag, parent and children, a transform, the
// components attached to it and how it is drawn.
//
// An object is active in the hierarchy when it and all its ancestors are active. Changing the
// active flag runs on_create (first time only) / on_enable / on_disable on the components
// whose hierarchy activity actually changes. destroy() takes effect at the end of the frame.
// Pitfall: never keep a SceneObject* across frames; keep an ObjectRef.
#pragma once
#include <memory>
#include <string>
#include <vector>
#include "platform/core/drawable.h"
#include "platform/core/ref.h"
#include "platform/core/transform.h"

namespace ff {

class Engine;
class Component;

class SceneObject {
 public:
  SceneObject(Engine& engine, std::string name);
  ~SceneObject();
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;

  ObjectId id() const { return id_; }
  Engine& engine() const { return *engine_; }

  const std::string& name() const { return name_; }
  void set_name(std::string n) { name_ = std::move(n); }
  const std::string& tag() const { return tag_; }
  void set_tag(std::string t) { tag_ = std::move(t); }
  bool compare_tag(std::string_view t) const { return tag_ == t; }
  int layer() const { return layer_; }
  void set_layer(int l) {
    if (l != layer_) ++layer_changes_;
    layer_ = l;
  }
  // Counts the layer changes of every object in the process, so a pass that reacts to them
  // can tell at once that none happened since it last looked.
  static uint64_t layer_changes() { return layer_changes_; }

  bool active_self() const { return active_self_; }
  bool active_in_hierarchy() const { return active_in_hierarchy_; }
  void set_active(bool active);

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  Drawable& drawable() { return drawable_; }
  const Drawable& drawable() const { return drawable_; }

  SceneObject* parent() const { return parent_; }
  SceneObject& root();  // topmost ancestor (itself when it has no parent)
  // Re-parents; keeps the world position/rotation when keep_world is true.
  void set_parent(SceneObject* parent, bool keep_world = true);
  size_t child_count() const { return children_.size(); }
  SceneObject& child(size_t i) const;  // ContractError when i is out of range
  SceneObject* find_child(std::string_view name) const;  // direct child by name
  // Path like "Arena/Player/Body" below this object; null when absent.
  SceneObject* find_path(std::string_view path) const;
  std::string path() const;  // from the scene root, '/'-separated

  template <class T, class... Args>
  T& add_component(Args&&... args);
  Component& add_component(std::unique_ptr<Component> c);
  template <class T>
  T* get_component() const;
  template <class T>
  T* get_component_in_parent() const;  // this object first, then its ancestors
  template <class T>
  T* get_component_in_children() const;  // this object first, then descendants depth-first
  template <class T>
  std::vector<T*> get_components_in_children() const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  // The first component whose type has this name (the name scene data uses); null when none.
  Component* component_named(std::string_view type_name) const;

  // Survives scene changes with its descendants. On a child object it first moves the object to
  // the scene root (keeping its world placement), since only whole root subtrees can survive.
  void keep_across_scenes();
  bool kept_across_scenes() const { return keep_; }
  void destroy();  // at the end of the frame, with all children
  bool destroy_pending() const { return destroy_pending_; }

 private:
  friend class Engine;
  friend class Transform;
  friend struct EngineAccess;
  // Recomputes active_in_hierarchy_ from the own flag and the parent's, down the subtree.
  void refresh_activity();
  // The one place the parent is set: the object's link and its transform's.
  void link_parent(SceneObject* p) {
    parent_ = p;
    transform_.parent_ = p ? &p->transform_ : nullptr;
  }
  static inline uint64_t layer_changes_ = 0;
  Engine* engine_;
  ObjectId id_{};
  std::string name_, tag_;
  int layer_ = 0;
  bool active_self_ = true;
  bool keep_ = false;
  bool destroy_pending_ = false;
  bool dying_ = false;  // being destroyed right now: no more activation callbacks
  // Kept up to date by set_active and set_parent for the object's whole subtree, so the
  // per-frame checks and the frame walks read one flag instead of walking the ancestors.
  bool active_in_hierarchy_ = true;
  // A child never outlives its parent inside a running engine (a subtree ends together); the
  // parent's destructor clears this for any child left at engine tear-down.
  SceneObject* parent_ = nullptr;
  std::vector<ObjectId> children_;
  Transform transform_;
  Drawable drawable_;
  std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace ff

#include "platform/core/scene_object_impl.h"
