/*
 * Reads chosen component fields at each poll and returns those that changed. parse_watch splits
 * the command-line text, add resolves component and field against the registry and keeps a pointer
 * to the field's description, and poll reads through that pointer and compares with the value kept
 * from last time. Objects are looked up by path afresh at each poll, so one that appears or
 * disappears during the run can show up as a change.
 */
#include "app/headless/watch.h"

#include <stdexcept>
#include "platform/core/engine.h"
#include "platform/core/registry.h"

namespace ff::app {

namespace {

[[noreturn]] void bad(std::string_view text, const std::string& why) {
  throw std::invalid_argument("--watch \"" + std::string(text) + "\": " + why);
}

}  // namespace

WatchSpec parse_watch(std::string_view text) {
  // The last colon splits, then the first dot after it: "A:B:C.d.e" gives path "A:B", component
  // "C" and field "d.e".
  size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) bad(text, "expected OBJECT_PATH:Component.field");
  std::string_view target = text.substr(colon + 1);
  size_t dot = target.find('.');
  if (dot == std::string_view::npos) bad(text, "expected Component.field after the ':'");
  WatchSpec spec{std::string(text), std::string(text.substr(0, colon)), std::string(target.substr(0, dot)),
                 std::string(target.substr(dot + 1))};
  if (spec.object_path.empty()) bad(text, "the object path is empty");
  if (spec.component.empty()) bad(text, "the component type is empty");
  if (spec.field.empty()) bad(text, "the field name is empty");
  return spec;
}

void Watches::add(const WatchSpec& spec, const ComponentRegistry& registry) {
  const TypeInfo* type = registry.find(spec.component);
  if (!type) bad(spec.text, "there is no component type \"" + spec.component + "\"");
  const FieldInfo* field = type->find_field(spec.field);
  if (!field) {
    std::string names;
    for (const FieldInfo& f : type->fields) names += (names.empty() ? "" : ", ") + f.name;
    bad(spec.text, spec.component + " has no field \"" + spec.field + "\" (fields: " +
                       (names.empty() ? "none" : names) + ")");
  }
  watches_.push_back({spec, field, std::nullopt});
}

nlohmann::json Watches::read(const Engine& engine, const WatchSpec& spec, const FieldInfo& field) {
  const SceneObject* object = engine.find(spec.object_path);
  if (!object) return nullptr;
  const Component* c = object->component_named(spec.component);
  return c ? field.to_json(c) : nullptr;
}

nlohmann::ordered_json Watches::poll(const Engine& engine) {
  nlohmann::ordered_json changed = nlohmann::ordered_json::object();
  for (Watch& w : watches_) {
    nlohmann::json value = read(engine, w.spec, *w.field);
    // An unset last differs from a stored null, so a watch on an absent object is still reported
    // once, as null.
    if (w.last && *w.last == value) continue;
    // Copied into the result here, before the move below gives the value away.
    changed[w.spec.text] = value;
    w.last = std::move(value);
  }
  return changed;
}

}  // namespace ff::app
