// Reflection: each component class lists, once and next to its fields, its designer-set fields
// and its routines callable by name. That one list drives scene loading, cloning, validation,
// the trace and the inspector.
//
//   class GameCore final : public ff::Component {
//    public:
//     FF_COMPONENT(GameCore)
//     static void describe(ff::TypeBuilder<GameCore>& t) {
//       t.field("MaxLevel", &GameCore::MaxLevel);
//       t.field("m_GunPrefabs", &GameCore::m_GunPrefabs, {.min_length = 3});
//       t.state("m_ForgeCount", &GameCore::m_ForgeCount);  // run-time state: traced, not loaded
//       t.routine("LoadForgeScene", &GameCore::LoadForgeScene);
//       t.validate([](const GameCore& c, ff::Validation& v) { ... v.error("m_GunPrefabs/1", "..."); });
//     }
//   };
//
// Supported member types: bool, int32_t, float, std::string, Vec2, Vec3, Color, any enum
// (names from FieldOptions::enum_names, or once per enum with a function
// `std::vector<std::string> ff_enum_names(E)` found by argument-dependent lookup), ObjectRef,
// Ref<C>, and std::vector of each of these, and std::vector<R> of records R that have their
// own static describe(ff::RecordBuilder<R>&).
// Type-erased access (FieldInfo's functions) takes the owner as void*: for a component field
// that is the Component* (never the derived pointer), for a record field the record itself.
// Cloning copies reflected fields only (run-time state starts at its initial value) and remaps
// references that point inside the cloned subtree.
// to_json (trace, inspector) writes values in the load format; a reference is
// {"ref": "Path/To/Object"} (plus "component": "Type"), null when unset, and
// {"destroyed": true} once its target is gone.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>
#include <nlohmann/json_fwd.hpp>
#include "platform/core/ref.h"

namespace ff {

class Component;
class SceneObject;
struct TypeInfo;

// (The enumerators share names with the types they stand for; scoped, so no real clash.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
enum class FieldKind {
  Bool, Int, Float, String, Vec2, Vec3, Color, Enum, ObjectRef, ComponentRef,
  BoolList, IntList, FloatList, StringList, Vec3List, ObjectRefList, ComponentRefList, RecordList,
  Vec2List, ColorList, EnumList
};
#pragma GCC diagnostic pop
const char* field_kind_name(FieldKind k);

struct FieldOptions {
  size_t min_length = 0;                 // lists: fewer entries is a load error
  std::vector<std::string> enum_names{};  // enums: value i is named enum_names[i]
  bool allow_empty_entries = true;       // reference lists: an unset entry is allowed
};

// Resolves references while loading; supplied by the scene loader.
class RefResolver {
 public:
  virtual ~RefResolver() = default;
  // `spec` is the JSON written in the file; returns an empty id (and reports) when dangling.
  virtual ObjectId resolve_object(const nlohmann::json& spec, const std::string& place) = 0;
  virtual Component* resolve_component(const nlohmann::json& spec, const std::string& type_name,
                                       const std::string& place) = 0;
  virtual void problem(const std::string& place, const std::string& message) = 0;
};

// Maps original objects to their copies while cloning.
class RefRemap {
 public:
  virtual ~RefRemap() = default;
  virtual ObjectId map(ObjectId original) const = 0;  // unchanged when outside the clone
  virtual Component* map(Component* original) const = 0;
};

struct FieldInfo {
  std::string name;
  FieldKind kind{};
  FieldOptions options;
  bool state = false;               // run-time state: traced and inspected, not loaded or cloned
  std::string ref_type;             // ComponentRef(List): the referenced component's type name
  const TypeInfo* record = nullptr; // RecordList: the record's fields
  // Type-erased access to the member on its owner (a component or a record), as void*.
  std::function<nlohmann::json(const void* owner)> to_json;
  std::function<void(void* owner, const nlohmann::json& value, RefResolver& refs, const std::string& place)> from_json;
  std::function<void(const void* src, void* dst)> copy;
  std::function<void(void* owner, const RefRemap& remap)> remap;
  std::function<size_t(const void* owner)> length;  // lists only
};

struct RoutineInfo {
  std::string name;
  std::function<void(Component&)> call;
};

class Validation {
 public:
  explicit Validation(std::function<void(const std::string& place, const std::string& msg)> sink)
      : sink_(std::move(sink)) {}
  void error(const std::string& place, const std::string& message) { sink_(place, message); }

 private:
  std::function<void(const std::string&, const std::string&)> sink_;
};

struct TypeInfo {
  std::string name;
  std::vector<FieldInfo> fields;
  std::vector<RoutineInfo> routines;
  std::function<std::unique_ptr<Component>()> create;            // components only
  std::function<void(const Component&, Validation&)> validate;   // after all references resolve
  const FieldInfo* find_field(std::string_view n) const;
  const RoutineInfo* find_routine(std::string_view n) const;
  // Whether the class has its own on_fixed_step / on_frame / on_late_frame: the engine walks
  // only those components for each callback (a call to an empty default is skipped).
  bool has_fixed_step = true, has_frame = true, has_late_frame = true;
};

namespace detail {
template <class Owner, class M>
FieldInfo make_field(std::string name, M Owner::*member, FieldOptions options);  // reflection_impl.h
template <class R>
const TypeInfo& record_type_info();
}  // namespace detail

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}
  template <class M>
  TypeBuilder& field(std::string name, M T::*member, FieldOptions options = {}) {
    info_.fields.push_back(detail::make_field<T, M>(std::move(name), member, std::move(options)));
    return *this;
  }
  template <class M>
  TypeBuilder& state(std::string name, M T::*member, FieldOptions options = {}) {
    info_.fields.push_back(detail::make_field<T, M>(std::move(name), member, std::move(options)));
    info_.fields.back().state = true;
    return *this;
  }
  TypeBuilder& routine(std::string name, void (T::*fn)()) {
    info_.routines.push_back({std::move(name), [fn](Component& c) { (static_cast<T&>(c).*fn)(); }});
    return *this;
  }
  TypeBuilder& validate(std::function<void(const T&, Validation&)> fn) {
    info_.validate = [fn = std::move(fn)](const Component& c, Validation& v) { fn(static_cast<const T&>(c), v); };
    return *this;
  }

 private:
  TypeInfo& info_;
};

// Records (nested value types such as a wave) describe their fields the same way.
template <class R>
class RecordBuilder {
 public:
  explicit RecordBuilder(TypeInfo& info) : info_(info) {}
  template <class M>
  RecordBuilder& field(std::string name, M R::*member, FieldOptions options = {}) {
    info_.fields.push_back(detail::make_field<R, M>(std::move(name), member, std::move(options)));
    return *this;
  }

 private:
  TypeInfo& info_;
};

template <class T>
const TypeInfo& build_component_type(const char* name) {
  static const TypeInfo info = [name] {
    TypeInfo i;
    i.name = name;
    i.create = [] { return std::unique_ptr<Component>(new T()); };
    // A class that does not override a callback names Component's own member here.
    using Callback = void (Component::*)();
    i.has_fixed_step = !std::is_same_v<decltype(&T::on_fixed_step), Callback>;
    i.has_frame = !std::is_same_v<decltype(&T::on_frame), Callback>;
    i.has_late_frame = !std::is_same_v<decltype(&T::on_late_frame), Callback>;
    TypeBuilder<T> b(i);
    T::describe(b);
    return i;
  }();
  return info;
}

}  // namespace ff

#define FF_COMPONENT(Class)                                                                   \
  static const ::ff::TypeInfo& static_type() { return ::ff::build_component_type<Class>(#Class); } \
  const ::ff::TypeInfo& type() const override { return static_type(); }

#include "platform/core/reflection_impl.h"
