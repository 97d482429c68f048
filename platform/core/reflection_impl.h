// Inline template parts of reflection: one codec per supported member type, turning a member
// into the type-erased FieldInfo functions (load, trace, copy, remap, length).
// Scalar and reference codecs are plain functions in reflection.cpp; only the glue is here.
// Pitfall: a value of the wrong JSON type is reported and leaves the member as it was.
#pragma once
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>
#include <nlohmann/json.hpp>
#include "platform/core/component.h"
#include "platform/core/type_name.h"
#include "platform/math/vec.h"

namespace ff::detail {

using Json = nlohmann::json;

std::string index_place(const std::string& place, size_t index);
std::string short_type_name(const std::string& qualified);  // "game::Wave" -> "Wave"

// ScalarCodec picks among these overloads by member type. A new scalar type needs a write_value
// and read_value pair, a Codec specialisation, and single and list enumerators in FieldKind with
// their names.
Json write_value(bool v);
Json write_value(int32_t v);
Json write_value(float v);
Json write_value(const std::string& v);
Json write_value(Vec2 v);
Json write_value(Vec3 v);
Json write_value(Color v);
void read_value(bool& v, const Json& j, RefResolver& refs, const std::string& place);
void read_value(int32_t& v, const Json& j, RefResolver& refs, const std::string& place);
void read_value(float& v, const Json& j, RefResolver& refs, const std::string& place);
void read_value(std::string& v, const Json& j, RefResolver& refs, const std::string& place);
void read_value(Vec2& v, const Json& j, RefResolver& refs, const std::string& place);
void read_value(Vec3& v, const Json& j, RefResolver& refs, const std::string& place);
void read_value(Color& v, const Json& j, RefResolver& refs, const std::string& place);

Json write_enum(int value, const std::vector<std::string>& names);
// Returns false after reporting a problem, with out unchanged; callers assign the enum only on
// true.
bool read_enum(int& out, const Json& j, RefResolver& refs, const std::string& place,
               const std::vector<std::string>& names);

Json write_object_ref(ObjectId id);
ObjectId read_object_ref(const Json& j, RefResolver& refs, const std::string& place);
Json write_component_ref(const Component* live, bool is_set);
// Resolves the object, then picks its first component for which `matches` holds (and whose
// type name is the reference's "component", when given).
Component* read_component_ref(const Json& j, RefResolver& refs, const std::string& place,
                              const std::string& type_name, bool (*matches)(const Component&));

// record must point to the very type info describes: the field functions cast the void pointer
// back without any check.
Json write_record(const void* record, const TypeInfo& info);
void read_record(void* record, const TypeInfo& info, const Json& j, RefResolver& refs, const std::string& place);
void remap_record(void* record, const TypeInfo& info, const RefRemap& remap);

// True for a class whose static describe accepts a RecordBuilder of itself. This decides which of
// the two vector codecs handles a list, so they never compete for one element type.
template <class R>
concept Record = requires(RecordBuilder<R>& b) { R::describe(b); };

// Tells make_field whether a member has a length.
template <class M>
struct IsVector : std::false_type {};
template <class E, class A>
struct IsVector<std::vector<E, A>> : std::true_type {};

// Each specialisation supplies kind, has_refs, write, read and remap. Those usable as list
// elements also supply list_kind; the vector codecs do not, so a list of lists fails to compile.
// ref_type and record are optional, and make_field looks for them. The second parameter exists so
// that enable_if can select enums and vectors.
template <class M, class Enable = void>
struct Codec;  // no definition: the member type is not one reflection supports

template <class M, FieldKind K, FieldKind L>
struct ScalarCodec {
  static constexpr FieldKind kind = K;
  static constexpr FieldKind list_kind = L;
  // With false here, make_field leaves FieldInfo::remap empty and cloning has nothing to do for
  // the field after the copy.
  static constexpr bool has_refs = false;
  static Json write(const M& v, const FieldOptions&) { return write_value(v); }
  static void read(M& v, const Json& j, RefResolver& refs, const std::string& place, const FieldOptions&) {
    read_value(v, j, refs, place);
  }
  static void remap(M&, const RefRemap&) {}
};

template <> struct Codec<bool> : ScalarCodec<bool, FieldKind::Bool, FieldKind::BoolList> {};
// The only plain integer type with a codec; a member of another width does not compile until it
// gets one.
template <> struct Codec<int32_t> : ScalarCodec<int32_t, FieldKind::Int, FieldKind::IntList> {};
template <> struct Codec<float> : ScalarCodec<float, FieldKind::Float, FieldKind::FloatList> {};
template <> struct Codec<std::string> : ScalarCodec<std::string, FieldKind::String, FieldKind::StringList> {};
template <> struct Codec<Vec2> : ScalarCodec<Vec2, FieldKind::Vec2, FieldKind::Vec2List> {};
template <> struct Codec<Vec3> : ScalarCodec<Vec3, FieldKind::Vec3, FieldKind::Vec3List> {};
template <> struct Codec<Color> : ScalarCodec<Color, FieldKind::Color, FieldKind::ColorList> {};

// Names given with the field win over ff_enum_names, which is used only when the options list is
// empty. The result may refer into o, so o must outlive its use; the functions made by make_field
// hold their own copy of the options.
template <class E>
const std::vector<std::string>& enum_names_for(const FieldOptions& o) {
  if constexpr (requires(E e) { ff_enum_names(e); }) {
    if (o.enum_names.empty()) {
      // Built on first use and then shared by all fields of this enum. E{} only steers the
      // argument-dependent lookup to the right function.
      static const std::vector<std::string> names = ff_enum_names(E{});
      return names;
    }
  }
  return o.enum_names;
}

template <class E>
struct Codec<E, std::enable_if_t<std::is_enum_v<E>>> {
  static constexpr FieldKind kind = FieldKind::Enum;
  static constexpr FieldKind list_kind = FieldKind::EnumList;
  static constexpr bool has_refs = false;
  static Json write(const E& v, const FieldOptions& o) { return write_enum(static_cast<int>(v), enum_names_for<E>(o)); }
  static void read(E& v, const Json& j, RefResolver& refs, const std::string& place, const FieldOptions& o) {
    // Reading goes through an int so that v is assigned only after read_enum has accepted the
    // value.
    int i = 0;
    if (read_enum(i, j, refs, place, enum_names_for<E>(o))) v = static_cast<E>(i);
  }
  static void remap(E&, const RefRemap&) {}
};

template <>
struct Codec<ObjectRef> {
  static constexpr FieldKind kind = FieldKind::ObjectRef;
  static constexpr FieldKind list_kind = FieldKind::ObjectRefList;
  static constexpr bool has_refs = true;
  static Json write(const ObjectRef& v, const FieldOptions&) { return write_object_ref(v.id()); }
  static void read(ObjectRef& v, const Json& j, RefResolver& refs, const std::string& place, const FieldOptions&) {
    // Assigns whatever id comes back, so null or a dangling reference replaces the old value with
    // one made from an empty id.
    v = ObjectRef::from_id(read_object_ref(j, refs, place));
  }
  static void remap(ObjectRef& v, const RefRemap& m) {
    // Unset references are skipped. A target outside the cloned subtree maps to its own id, so the
    // copy goes on pointing at the shared original.
    if (v.is_set()) v = ObjectRef::from_id(m.map(v.id()));
  }
};

template <class C>
struct Codec<Ref<C>> {
  static constexpr FieldKind kind = FieldKind::ComponentRef;
  static constexpr FieldKind list_kind = FieldKind::ComponentRefList;
  static constexpr bool has_refs = true;
  // From the class name, not C::static_type(): a type may refer to itself while it is being
  // described, and the names agree since FF_COMPONENT names a type after its class.
  static std::string ref_type() { return short_type_name(type_display_name<C>()); }
  // The dynamic cast also accepts classes derived from C, so a reference to a base type can be
  // filled by any of its subclasses. It is passed as a plain function pointer to the non-template
  // search in reflection.cpp.
  static bool matches(const Component& c) { return dynamic_cast<const C*>(&c) != nullptr; }
  static Json write(const Ref<C>& v, const FieldOptions&) { return write_component_ref(v.get(), v.is_set()); }
  static void read(Ref<C>& v, const Json& j, RefResolver& refs, const std::string& place, const FieldOptions&) {
    Component* c = read_component_ref(j, refs, place, ref_type(), &Codec::matches);
    // A non-null c has already passed matches, which makes the same cast, so this cast does not
    // yield null. A null c clears the reference.
    v = c ? Ref<C>(dynamic_cast<C*>(c)) : Ref<C>();
  }
  static void remap(Ref<C>& v, const RefRemap& m) {
    // A reference without a live target is left as it is. Otherwise the mapped component is cast
    // back to C, because RefRemap knows only Component.
    if (C* c = v.get()) v = Ref<C>(dynamic_cast<C*>(m.map(static_cast<Component*>(c))));
  }
};

template <class E>
struct Codec<std::vector<E>, std::enable_if_t<!Record<E>>> {
  using Item = Codec<E>;
  static constexpr FieldKind kind = Item::list_kind;
  static constexpr bool has_refs = Item::has_refs;
  // The constraint makes ref_type exist only when the element codec has one. Without it the check
  // in make_field would find the function for a list of numbers too, and compiling its body would
  // fail.
  static std::string ref_type()
    requires requires { Item::ref_type(); }
  {
    return Item::ref_type();
  }
  // Elements go through a temporary so that std::vector<bool> works too.
  static Json write(const std::vector<E>& v, const FieldOptions& o) {
    Json out = Json::array();
    for (size_t i = 0; i < v.size(); ++i) {
      E e = v[i];
      out.push_back(Item::write(e, o));
    }
    return out;
  }
  // A value that is not a list leaves v unchanged. For a list, the new content is built aside and
  // replaces the old as a whole; nothing is appended or merged.
  static void read(std::vector<E>& v, const Json& j, RefResolver& refs, const std::string& place, const FieldOptions& o) {
    if (!j.is_array()) {
      refs.problem(place, "expected a list, got " + std::string(j.type_name()));
      return;
    }
    std::vector<E> out(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
      // A bad entry is reported but keeps its slot with a default value, so later entries do not
      // shift. For integers, [1, "x", 3] becomes 1, 0, 3 with a problem at index 1.
      E e{};
      // Only reference lists get this message; in other lists null goes to the element codec,
      // which reports it as a wrong type.
      if (has_refs && j[i].is_null() && !o.allow_empty_entries)
        refs.problem(index_place(place, i), "an empty entry is not allowed in this list");
      else
        Item::read(e, j[i], refs, index_place(place, i), o);
      out[i] = std::move(e);
    }
    v = std::move(out);
  }
  static void remap(std::vector<E>& v, const RefRemap& m) {
    for (size_t i = 0; i < v.size(); ++i) {
      // Copies each element out and back because std::vector<bool> has no real element references
      // to hand to the codec.
      E e = v[i];
      Item::remap(e, m);
      v[i] = std::move(e);
    }
  }
};

template <class R>
struct Codec<std::vector<R>, std::enable_if_t<Record<R>>> {
  static constexpr FieldKind kind = FieldKind::RecordList;
  // Set for all records, whether or not they hold references; remap_record then skips the fields
  // that have none.
  static constexpr bool has_refs = true;
  static const TypeInfo& record() { return record_type_info<R>(); }
  static Json write(const std::vector<R>& v, const FieldOptions&) {
    Json out = Json::array();
    for (const R& r : v) out.push_back(write_record(&r, record()));
    return out;
  }
  static void read(std::vector<R>& v, const Json& j, RefResolver& refs, const std::string& place, const FieldOptions&) {
    if (!j.is_array()) {
      refs.problem(place, "expected a list, got " + std::string(j.type_name()));
      return;
    }
    // Records start default-constructed, so fields omitted in an entry keep their member
    // initialisers. An entry that is not an object is reported by read_record and stays in this
    // default state.
    std::vector<R> out(j.size());
    for (size_t i = 0; i < j.size(); ++i) read_record(&out[i], record(), j[i], refs, index_place(place, i));
    v = std::move(out);
  }
  static void remap(std::vector<R>& v, const RefRemap& m) {
    for (R& r : v) remap_record(&r, record(), m);
  }
};

// A void pointer may only be cast back to the type it was made from. Components arrive as
// Component*, so the cast goes through Component first and lets the compiler adjust the address
// when that base is not at the start of Owner.
template <class Owner>
Owner* owner_cast(void* p) {
  if constexpr (std::is_base_of_v<Component, Owner>)
    return static_cast<Owner*>(static_cast<Component*>(p));
  else
    return static_cast<Owner*>(p);
}
// The const form serves writing, length and the source side of copy.
template <class Owner>
const Owner* owner_cast(const void* p) {
  if constexpr (std::is_base_of_v<Component, Owner>)
    return static_cast<const Owner*>(static_cast<const Component*>(p));
  else
    return static_cast<const Owner*>(p);
}

// Ties one member to its codec. The functions capture the member pointer and, for reading and
// writing, their own copy of the options, so changing FieldInfo::options afterwards does not
// affect what they do. min_length is not applied here; read_record checks it through FieldInfo.
template <class Owner, class M>
FieldInfo make_field(std::string name, M Owner::*member, FieldOptions options) {
  using C = Codec<M>;
  FieldInfo f;
  f.name = std::move(name);
  f.kind = C::kind;
  f.options = options;
  // Filled only for component references and lists of them; elsewhere the name stays empty.
  if constexpr (requires { C::ref_type(); }) f.ref_type = C::ref_type();
  // Points at the static type info of the record, which lives until program exit. Since that info
  // is requested while the owner is being described, a record cannot contain a list of its own
  // type.
  if constexpr (requires { C::record(); }) f.record = &C::record();
  f.to_json = [member, options](const void* o) { return C::write(owner_cast<Owner>(o)->*member, options); };
  f.from_json = [member, options](void* o, const Json& j, RefResolver& refs, const std::string& place) {
    C::read(owner_cast<Owner>(o)->*member, j, refs, place, options);
  };
  // Plain member assignment, so copied references still point at the original targets. remap has
  // to run on dst afterwards to move them into the clone.
  f.copy = [member](const void* src, void* dst) { owner_cast<Owner>(dst)->*member = owner_cast<Owner>(src)->*member; };
  // Left empty for members without references, so callers test it before calling.
  if constexpr (C::has_refs)
    f.remap = [member](void* o, const RefRemap& m) { C::remap(owner_cast<Owner>(o)->*member, m); };
  if constexpr (IsVector<M>::value)
    f.length = [member](const void* o) { return (owner_cast<Owner>(o)->*member).size(); };
  return f;
}

// The counterpart of build_component_type for records: describe runs once, on first use, and later
// calls return the same object. That keeps the pointers stored in FieldInfo::record valid. create,
// validate and the routines stay empty.
template <class R>
const TypeInfo& record_type_info() {
  static const TypeInfo info = [] {
    TypeInfo i;
    i.name = short_type_name(type_display_name<R>());
    RecordBuilder<R> b(i);
    R::describe(b);
    return i;
  }();
  return info;
}

}  // namespace ff::detail
