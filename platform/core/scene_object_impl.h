// Inline template parts of SceneObject: typed component lookups. Included by scene_object.h.
// Lookups match by dynamic type, so asking for a base class finds any derived component.
// They look at every object whatever its active flag, like the plain get_component.
#pragma once
#include <memory>
#include <utility>
#include <vector>
#include "platform/core/component.h"

namespace ff {

template <class T, class... Args>
T& SceneObject::add_component(Args&&... args) {
  auto owned = std::make_unique<T>(std::forward<Args>(args)...);
  T& ref = *owned;
  add_component(std::unique_ptr<Component>(std::move(owned)));
  return ref;
}

template <class T>
T* SceneObject::get_component() const {
  for (const auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get())) return t;
  return nullptr;
}

template <class T>
T* SceneObject::get_component_in_parent() const {
  for (const SceneObject* o = this; o; o = o->parent())
    if (T* t = o->get_component<T>()) return t;
  return nullptr;
}

template <class T>
T* SceneObject::get_component_in_children() const {
  if (T* t = get_component<T>()) return t;
  for (size_t i = 0; i < children_.size(); ++i)
    if (T* t = child(i).get_component_in_children<T>()) return t;
  return nullptr;
}

template <class T>
std::vector<T*> SceneObject::get_components_in_children() const {
  std::vector<T*> out;
  std::vector<const SceneObject*> todo{this};
  while (!todo.empty()) {
    const SceneObject* o = todo.back();
    todo.pop_back();
    for (const auto& c : o->components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (size_t i = o->children_.size(); i-- > 0;) todo.push_back(&o->child(i));
  }
  return out;
}

}  // namespace ff
