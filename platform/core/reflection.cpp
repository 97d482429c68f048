// The non-template halves of the field codecs: JSON type checks with messages a designer can
// act on, and the reference forms the trace and the inspector show.
#include "platform/core/reflection.h"

#include <cmath>
#include <limits>
#include "platform/core/component.h"
#include "platform/core/scene_object.h"

namespace ff {

// The switch has no default, so a compiler's switch warning can point out an enumerator added to
// FieldKind without a name here.
const char* field_kind_name(FieldKind k) {
  switch (k) {
    case FieldKind::Bool: return "bool";
    case FieldKind::Int: return "integer";
    case FieldKind::Float: return "number";
    case FieldKind::String: return "string";
    case FieldKind::Vec2: return "vec2";
    case FieldKind::Vec3: return "vec3";
    case FieldKind::Color: return "color";
    case FieldKind::Enum: return "enum";
    case FieldKind::ObjectRef: return "object reference";
    case FieldKind::ComponentRef: return "component reference";
    case FieldKind::BoolList: return "list of bool";
    case FieldKind::IntList: return "list of integer";
    case FieldKind::FloatList: return "list of number";
    case FieldKind::StringList: return "list of string";
    case FieldKind::Vec3List: return "list of vec3";
    case FieldKind::ObjectRefList: return "list of object reference";
    case FieldKind::ComponentRefList: return "list of component reference";
    case FieldKind::RecordList: return "list of record";
    case FieldKind::Vec2List: return "list of vec2";
    case FieldKind::ColorList: return "list of color";
    case FieldKind::EnumList: return "list of enum";
  }
  // Reached only by a value that matches no enumerator, such as an integer cast to FieldKind.
  return "unknown";
}

// Linear search, exact and case-sensitive; if a name was registered twice, the first entry wins.
// The pointer refers into the fields vector, so it holds only while that vector is not changed.
const FieldInfo* TypeInfo::find_field(std::string_view n) const {
  for (const auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

const RoutineInfo* TypeInfo::find_routine(std::string_view n) const {
  for (const auto& r : routines)
    if (r.name == n) return &r;
  return nullptr;
}

namespace detail {
namespace {

// Shows both the JSON type and the value, so the string "5" and the number 5 can be told apart in
// a message.
std::string got(const Json& j) { return std::string("got ") + j.type_name() + " " + j.dump(); }

void wrong(RefResolver& refs, const std::string& place, const char* expected, const Json& j) {
  refs.problem(place, std::string("expected ") + expected + ", " + got(j));
}

// JSON numbers are doubles: a finite one beyond the float range would arrive as infinity.
bool fits_float(const Json& j) {
  if (!j.is_number()) return false;
  const double d = j.get<double>();
  return std::isfinite(d) && std::fabs(d) <= std::numeric_limits<float>::max();
}

// Separates two failures of fits_float. A number that failed can only be out of range, so the
// message quotes it next to the whole value; anything else is a plain type error. For a vector,
// number is the failing element and whole the full array; a scalar passes the same value twice.
void wrong_number(RefResolver& refs, const std::string& place, const char* expected, const Json& whole,
                  const Json& number) {
  if (number.is_number())
    refs.problem(place, std::string("expected ") + expected + ", " + got(whole) + " (" + number.dump() +
                            " is beyond the largest number allowed, 3.4e38 either way)");
  else
    wrong(refs, place, expected, whole);
}

// Reads n numbers from an array; reports and returns false otherwise.
bool read_numbers(float* out, size_t n, size_t optional_last, const Json& j, RefResolver& refs,
                  const std::string& place, const char* expected) {
  // optional_last is how many trailing numbers may be left out. Color passes n = 4 and 1, so 3 or
  // 4 entries are accepted; Vec3 passes 3 and 0, so exactly 3.
  if (!j.is_array() || j.size() < n - optional_last || j.size() > n) {
    wrong(refs, place, expected, j);
    return false;
  }
  // Numbers collect here first so that a bad element halfway leaves out untouched. The array holds
  // four, so n must not exceed 4.
  float tmp[4] = {};
  for (size_t i = 0; i < j.size(); ++i) {
    if (!fits_float(j[i])) {
      wrong_number(refs, place, expected, j, j[i]);
      return false;
    }
    tmp[i] = j[i].get<float>();
  }
  // Copies only the entries that were given, so the caller's preset for an omitted last number
  // survives.
  for (size_t i = 0; i < j.size(); ++i) out[i] = tmp[i];
  return true;
}

}  // namespace

// Builds the slash-separated path used in messages: "Waves" with index 2 gives "Waves/2".
std::string index_place(const std::string& place, size_t index) { return place + "/" + std::to_string(index); }

std::string short_type_name(const std::string& qualified) {
  size_t colon = qualified.rfind("::");
  return colon == std::string::npos ? qualified : qualified.substr(colon + 2);
}

Json write_value(bool v) { return v; }
Json write_value(int32_t v) { return v; }
// The JSON value is a double, so the widened float is what gets printed: 0.1f comes out as
// 0.10000000149011612.
Json write_value(float v) { return v; }
Json write_value(const std::string& v) { return v; }
Json write_value(Vec2 v) { return Json::array({v.x, v.y}); }
Json write_value(Vec3 v) { return Json::array({v.x, v.y, v.z}); }
// Writes all four channels, even when the colour was loaded from three.
Json write_value(Color v) { return Json::array({v.r, v.g, v.b, v.a}); }

void read_value(bool& v, const Json& j, RefResolver& refs, const std::string& place) {
  if (j.is_boolean())
    v = j.get<bool>();
  else
    wrong(refs, place, "true or false", j);
}

void read_value(int32_t& v, const Json& j, RefResolver& refs, const std::string& place) {
  // The unsigned test must come before the conversion to int64_t. A value such as
  // 18446744073709551615 would turn into -1 there and pass the range check below. A number written
  // as 3.0 is a float in JSON terms and is refused too.
  if (j.is_number_integer() && !(j.is_number_unsigned() && j.get<uint64_t>() > uint64_t(std::numeric_limits<int32_t>::max()))) {
    int64_t i = j.get<int64_t>();
    if (i >= std::numeric_limits<int32_t>::min() && i <= std::numeric_limits<int32_t>::max()) {
      v = static_cast<int32_t>(i);
      return;
    }
  }
  wrong(refs, place, "a whole number between -2147483648 and 2147483647", j);
}

// A JSON integer is accepted as well, so 3 loads as 3.0f.
void read_value(float& v, const Json& j, RefResolver& refs, const std::string& place) {
  if (fits_float(j))
    v = j.get<float>();
  else
    wrong_number(refs, place, "a number", j, j);
}

void read_value(std::string& v, const Json& j, RefResolver& refs, const std::string& place) {
  if (j.is_string())
    v = j.get<std::string>();
  else
    wrong(refs, place, "a string", j);
}

void read_value(Vec2& v, const Json& j, RefResolver& refs, const std::string& place) {
  float f[2];
  if (read_numbers(f, 2, 0, j, refs, place, "[x, y]")) v = {f[0], f[1]};
}

void read_value(Vec3& v, const Json& j, RefResolver& refs, const std::string& place) {
  float f[3];
  if (read_numbers(f, 3, 0, j, refs, place, "[x, y, z]")) v = {f[0], f[1], f[2]};
}

void read_value(Color& v, const Json& j, RefResolver& refs, const std::string& place) {
  // Alpha is preset to 1 because read_numbers leaves f[3] alone for a three-entry array: [1, 0, 0]
  // gives 1, 0, 0, 1.
  float f[4] = {1, 1, 1, 1};
  if (read_numbers(f, 4, 1, j, refs, place, "[r, g, b] or [r, g, b, a] with channels 0..1")) v = {f[0], f[1], f[2], f[3]};
}

// A value without a name is written as its number, so the trace still shows something for an enum
// with no names or a value outside the list.
Json write_enum(int value, const std::vector<std::string>& names) {
  if (value >= 0 && static_cast<size_t>(value) < names.size()) return names[static_cast<size_t>(value)];
  return value;
}

// Accepts a name or a number. A name's position in names is the enum value, so the list must
// follow the enumerators from 0 without gaps. On failure the problem is reported and out is not
// written.
bool read_enum(int& out, const Json& j, RefResolver& refs, const std::string& place, const std::vector<std::string>& names) {
  std::string choices;
  for (size_t i = 0; i < names.size(); ++i) choices += (i ? ", " : "") + names[i];
  if (j.is_string()) {
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == j.get<std::string>()) {
        out = static_cast<int>(i);
        return true;
      }
    refs.problem(place, "unknown value " + j.dump() + (names.empty() ? " (this field takes numbers)" : " (one of: " + choices + ")"));
    return false;
  }
  if (j.is_number_integer()) {
    int64_t i = j.get<int64_t>();
    // With names, the number must be an index into them: for three names 2 passes and 3 does not.
    // Without names the limits of int apply instead.
    if (names.empty() ? (i >= std::numeric_limits<int>::min() && i <= std::numeric_limits<int>::max())
                      : (i >= 0 && static_cast<size_t>(i) < names.size())) {
      out = static_cast<int>(i);
      return true;
    }
    refs.problem(place, "value " + j.dump() + " is outside 0.." + std::to_string(names.size() - 1) + " (" + choices + ")");
    return false;
  }
  wrong(refs, place, names.empty() ? "a whole number" : ("one of: " + choices).c_str(), j);
  return false;
}

// Keeps three states apart: an empty id is null, an id the table no longer finds is destroyed, and
// a live object is written by its path.
Json write_object_ref(ObjectId id) {
  if (!id) return nullptr;
  SceneObject* o = object_table::find(id);
  if (!o) return Json{{"destroyed", true}};
  return Json{{"ref", o->path()}};
}

ObjectId read_object_ref(const Json& j, RefResolver& refs, const std::string& place) {
  // Null is a deliberate "no reference", so it returns before the resolver could report it.
  if (j.is_null()) return {};
  return refs.resolve_object(j, place);
}

// is_set has to be tested first, because live is null both for a reference never set and for one
// whose target is gone.
Json write_component_ref(const Component* live, bool is_set) {
  if (!is_set) return nullptr;
  if (!live) return Json{{"destroyed", true}};
  return Json{{"ref", live->object().path()}, {"component", live->type().name}};
}

// Works in two steps: the resolver turns j into an object, then that object's components are
// searched. The caller supplies matches because the C++ type is known only in the template code.
Component* read_component_ref(const Json& j, RefResolver& refs, const std::string& place, const std::string& type_name,
                              bool (*matches)(const Component&)) {
  if (j.is_null()) return nullptr;
  std::string wanted;
  // The component name is optional and is looked for only when j is a JSON object; any other form
  // goes to the resolver as it is.
  if (j.is_object() && j.contains("component")) {
    if (!j["component"].is_string()) {
      refs.problem(place + "/component", "expected a component type name, " + got(j["component"]));
      return nullptr;
    }
    wanted = j["component"].get<std::string>();
  }
  ObjectId id = refs.resolve_object(j, place);
  SceneObject* o = object_table::find(id);
  if (!o) return nullptr;  // the resolver has reported why
  // The first match in component order wins, so an object with two fitting components needs
  // "component" to pick the other, provided their types differ. The name is compared with the
  // component's exact type: naming a base class does not find a derived one, though matches alone
  // would accept it.
  for (const auto& c : o->components())
    if (matches(*c) && (wanted.empty() || c->type().name == wanted)) return c.get();
  // If "Boss" was asked for in a field of type Enemy, this reads "has no Boss component usable as
  // Enemy"; without a requested name it is just "has no Enemy component".
  refs.problem(place, "object '" + o->path() + "' has no " + (wanted.empty() ? type_name : wanted) +
                          " component" + (wanted.empty() || wanted == type_name ? "" : " usable as " + type_name));
  return nullptr;
}

Json write_record(const void* record, const TypeInfo& info) {
  Json out = Json::object();
  for (const auto& f : info.fields) out[f.name] = f.to_json(record);
  return out;
}

// Walks the keys in the JSON, not the fields, so a field that is not mentioned keeps the value the
// record already has. Problems do not stop the loop, so one load can report several mistakes.
void read_record(void* record, const TypeInfo& info, const Json& j, RefResolver& refs, const std::string& place) {
  if (!j.is_object()) {
    wrong(refs, place, ("a " + info.name + " record {field: value, ...}").c_str(), j);
    return;
  }
  for (const auto& [key, value] : j.items()) {
    const FieldInfo* f = info.find_field(key);
    if (!f) {
      // The valid names are listed only on this path, so a misspelt key can be corrected from the
      // message.
      std::string names;
      for (size_t i = 0; i < info.fields.size(); ++i) names += (i ? ", " : "") + info.fields[i].name;
      refs.problem(place + "/" + key, "unknown field '" + key + "' of " + info.name + " (fields: " + names + ")");
      continue;
    }
    f->from_json(record, value, refs, place + "/" + key);
  }
  // Runs after all keys are read, so a list left out of the JSON is checked as well. length is an
  // empty function for fields that are not lists and must be tested before it is called.
  for (const auto& f : info.fields)
    if (f.length && f.options.min_length > 0 && f.length(record) < f.options.min_length)
      refs.problem(place + "/" + f.name, "needs at least " + std::to_string(f.options.min_length) + " entries, has " +
                                             std::to_string(f.length(record)));
}

void remap_record(void* record, const TypeInfo& info, const RefRemap& remap) {
  // remap is set only for fields whose codec has references; calling an empty std::function would
  // throw.
  for (const auto& f : info.fields)
    if (f.remap) f.remap(record, remap);
}

}  // namespace detail
}  // namespace ff
