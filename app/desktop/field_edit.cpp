#include "app/desktop/field_edit.h"

#include "platform/core/component.h"
#include "platform/core/reflection.h"

namespace ff::desktop {

namespace {

// Values typed in hold no references; one that tries to set a reference is refused.
class NoReferences final : public RefResolver {
 public:
  std::string first_problem;
  ObjectId resolve_object(const nlohmann::json&, const std::string& place) override {
    problem(place, "references are not set from the inspector");
    return {};
  }
  Component* resolve_component(const nlohmann::json&, const std::string&, const std::string& place) override {
    problem(place, "references are not set from the inspector");
    return nullptr;
  }
  void problem(const std::string& place, const std::string& message) override {
    if (first_problem.empty()) first_problem = place + ": " + message;
  }
};

}  // namespace

std::string set_field(Component& component, const FieldInfo& field, const nlohmann::json& value) {
  const TypeInfo& type = component.type();
  const std::string place = type.name + "." + field.name;
  const nlohmann::json old = field.to_json(&component);
  NoReferences refs;
  try {
    field.from_json(&component, value, refs, place);
  } catch (const std::exception& e) {
    refs.problem(place, e.what());
  }
  if (refs.first_problem.empty() && type.validate) {
    Validation checks([&](const std::string& where, const std::string& message) {
      refs.problem(type.name + "." + where, message);
    });
    type.validate(component, checks);
  }
  if (!refs.first_problem.empty()) {
    NoReferences quiet;
    field.from_json(&component, old, quiet, place);
  }
  // The write went straight into the field, past any setter: whatever on the object rests on
  // it (a world bar on its image's colour) looks again.
  component.wake_object();
  return refs.first_problem;
}

}  // namespace ff::desktop
