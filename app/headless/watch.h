// Watched fields: component values a run reports in its trace, named on the command line as
// OBJECT_PATH:Component.field ("Canvas/Health:HealthBar.m_Fill"). The object path is the one
// Engine::find takes; the component is a registered type name; the field is any reflected
// field, designer value or run-time state.
//
// A watch is reported when its value changes, and once at the first frame, so a trace stays
// short: a value that holds still for a thousand frames is one record. A watch whose object or
// component is absent (not loaded yet, destroyed) reads as null. Values read as scene data writes
// them; references as {"ref": "Path/Of/Object"} ({"destroyed": true} once the target is gone,
// null when unset), never as an id, so traces of two runs compare equal.
//
// Pitfall: component type and field are checked against the registry when the watch is added,
// since a typo would otherwise read null forever; the object can only be checked while the run
// goes.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include <nlohmann/json.hpp>

namespace ff {
class ComponentRegistry;
class Engine;
struct FieldInfo;
}  // namespace ff

namespace ff::app {

struct WatchSpec {
  std::string text;         // as given; the key in the trace
  std::string object_path;
  std::string component;
  std::string field;
};

// Splits OBJECT_PATH:Component.field. Throws std::invalid_argument with a message naming the text.
WatchSpec parse_watch(std::string_view text);

class Watches {
 public:
  // Throws std::invalid_argument when the component type or field does not exist.
  void add(const WatchSpec& spec, const ComponentRegistry& registry);
  bool empty() const { return watches_.empty(); }

  // The watches whose value differs from the last poll (all of them at the first poll), by text.
  nlohmann::ordered_json poll(const Engine& engine);

  // The current value of one watch (null when absent).
  static nlohmann::json read(const Engine& engine, const WatchSpec& spec, const FieldInfo& field);

 private:
  struct Watch {
    WatchSpec spec;
    const FieldInfo* field = nullptr;  // from the registry's type, which lives for the process
    std::optional<nlohmann::json> last;
  };
  std::vector<Watch> watches_;
};

}  // namespace ff::app
