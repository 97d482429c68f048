// Inline template parts of Engine: typed scene searches and typed services. Included by engine.h.
// Scene searches walk the scene roots depth-first in creation order (the "scene order") and
// never look at templates.
#pragma once
#include <memory>
#include <string>
#include <vector>
#include "platform/core/errors.h"

namespace ff {
namespace detail {

// Visits `o` and its descendants depth-first; when skip_inactive, an inactive object's whole
// subtree is skipped. `visit` returns false to stop. Returns false when stopped.
template <class F>
bool walk_subtree(SceneObject& o, bool skip_inactive, F& visit) {
  if (skip_inactive && !o.active_self()) return true;
  if (!visit(o)) return false;
  for (size_t i = 0; i < o.child_count(); ++i)
    if (!walk_subtree(o.child(i), skip_inactive, visit)) return false;
  return true;
}

[[noreturn]] void report_missing_service(const std::string& type_name);

}  // namespace detail

template <class T>
T* Engine::find_component() const {
  T* found = nullptr;
  auto visit = [&found](SceneObject& o) {
    found = o.get_component<T>();
    return found == nullptr;
  };
  for (ObjectId id : roots_)
    if (SceneObject* root = object_table::find(id))
      if (!detail::walk_subtree(*root, true, visit)) break;
  return found;
}

template <class T>
std::vector<T*> Engine::find_components(bool include_inactive) const {
  std::vector<T*> out;
  auto visit = [&out](SceneObject& o) {
    for (const auto& c : o.components())
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return true;
  };
  for (ObjectId id : roots_)
    if (SceneObject* root = object_table::find(id)) detail::walk_subtree(*root, !include_inactive, visit);
  return out;
}

template <class T>
T* Engine::find_service() const {
  auto it = services_.find(detail::service_key<T>());
  return it == services_.end() ? nullptr : static_cast<T*>(it->second);
}

template <class T>
T& Engine::class_wide() {
  std::shared_ptr<void>& slot = class_wide_slot(detail::service_key<T>());
  if (!slot) slot = std::make_shared<T>();
  return *static_cast<T*>(slot.get());
}

template <class T>
T& Engine::service() const {
  if (T* s = find_service<T>()) return *s;
  detail::report_missing_service(detail::type_display_name<T>());
}

}  // namespace ff
