// Cloning: a copy of a subtree with every component made through its type and its designer
// fields copied; references into the original subtree are turned to the copies.
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>
#include "platform/core/engine_internal.h"
#include "platform/core/reflection.h"

namespace ff {
namespace {

// Filled while the subtree is copied, then sorted once for the look-ups of the remap pass: a
// clone of a small template (a bullet, a hit effect) costs a few small arrays, not a hash node
// per object and per component.
class CloneMap final : public RefRemap {
 public:
  std::vector<std::pair<uint32_t, ObjectId>> objects;  // original slot -> copy
  std::vector<std::pair<const Component*, Component*>> order;  // original -> copy, in copy order

  void seal() {
    std::sort(objects.begin(), objects.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    components_ = order;
    std::sort(components_.begin(), components_.end(),
              [](const auto& a, const auto& b) { return std::less<const Component*>{}(a.first, b.first); });
  }
  ObjectId map(ObjectId original) const override {
    auto it = std::lower_bound(objects.begin(), objects.end(), original.index,
                               [](const auto& e, uint32_t index) { return e.first < index; });
    return it != objects.end() && it->first == original.index && object_table::find(original) ? it->second : original;
  }
  Component* map(Component* original) const override {
    auto it = std::lower_bound(components_.begin(), components_.end(), original,
                               [](const auto& e, const Component* c) { return std::less<const Component*>{}(e.first, c); });
    return it != components_.end() && it->first == original ? it->second : original;
  }

 private:
  std::vector<std::pair<const Component*, Component*>> components_;  // `order`, sorted by original
};

SceneObject& copy_object(Engine& e, const SceneObject& original, SceneObject* parent, CloneMap& map) {
  SceneObject& copy = e.create_object(original.name(), parent);
  copy.set_tag(original.tag());
  copy.set_layer(original.layer());
  copy.set_active(original.active_self());
  copy.transform().set_local_position(original.transform().local_position());
  copy.transform().set_local_rotation(original.transform().local_rotation());
  copy.transform().set_local_scale(original.transform().local_scale());
  copy.drawable() = original.drawable();
  map.objects.emplace_back(original.id().index, copy.id());
  for (const auto& c : original.components()) {
    const TypeInfo& type = c->type();
    std::unique_ptr<Component> fresh = type.create();
    fresh->set_enabled(c->enabled());
    for (const FieldInfo& f : type.fields)
      if (!f.state) f.copy(static_cast<const Component*>(c.get()), static_cast<Component*>(fresh.get()));
    Component& added = copy.add_component(std::move(fresh));
    map.order.emplace_back(c.get(), &added);
  }
  for (size_t i = 0; i < original.child_count(); ++i) copy_object(e, original.child(i), &copy, map);
  return copy;
}

}  // namespace

SceneObject& EngineAccess::copy_subtree(Engine& e, const SceneObject& original, SceneObject* parent) {
  LifecycleHold hold(e);
  CloneMap map;
  SceneObject& copy = copy_object(e, original, parent, map);
  map.seal();
  for (auto [from, to] : map.order)
    for (const FieldInfo& f : to->type().fields)
      if (!f.state && f.remap) f.remap(static_cast<Component*>(to), map);
  hold.end();  // still held by the caller, so no callback runs here
  return copy;
}

SceneObject& Engine::clone(const SceneObject& original, SceneObject* parent) {
  LifecycleHold hold(*this);
  SceneObject& copy = EngineAccess::copy_subtree(*this, original, parent);
  EngineAccess::refresh(*this, copy);
  hold.end();  // the copy's on_create runs here, when it is active
  return copy;
}

SceneObject& Engine::clone(const SceneObject& original, Vec3 position, Quat rotation, SceneObject* parent) {
  LifecycleHold hold(*this);
  SceneObject& copy = EngineAccess::copy_subtree(*this, original, parent);
  copy.transform().set_position(position);
  copy.transform().set_rotation(rotation);
  EngineAccess::refresh(*this, copy);
  hold.end();
  return copy;
}

}  // namespace ff
