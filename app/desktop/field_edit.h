// Live edits of reflected fields (the inspector's): a value is read into the component through
// the same reflection as scene loading, then the type's own checks run. On any problem the old
// value is put back, so a typo in the inspector never leaves a component in a state no scene
// file could give it. Either way the edited object's components are woken (Component::wake_object),
// since a write through reflection passes the setters that would have told them.
#pragma once
#include <nlohmann/json.hpp>
#include <string>

namespace ff {
class Component;
struct FieldInfo;
}  // namespace ff

namespace ff::desktop {

// Sets `field` of `component` to `value` (in the load format). Returns empty on success, else
// "Type.field: message" and the field keeps its old value. References are not set this way.
std::string set_field(Component& component, const FieldInfo& field, const nlohmann::json& value);

}  // namespace ff::desktop
