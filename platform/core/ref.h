// Non-owning references to scene objects and components.
//
// A Ref is a value {slot index, generation} into the process-wide object table. It tests false
// once its target has actually been destroyed (at the end of the frame in which destroy() was
// asked), which is the existence test the game relies on. Raw pointers obtained from a Ref must
// not be kept across frames.
// Pitfall: a Ref to a component is valid exactly as long as the component's object.
#pragma once
#include <cstdint>
#include <type_traits>
#include <vector>

namespace ff {

class SceneObject;
class Component;

struct ObjectId {
  uint32_t index = 0;       // slot in the object table; 0 is never used
  uint32_t generation = 0;  // bumped when the slot is freed
  constexpr bool operator==(const ObjectId&) const = default;
  constexpr explicit operator bool() const { return index != 0; }
};

// The object table: slots with generations. Shared by every Engine in the process.
namespace object_table {
ObjectId add(SceneObject* object);
void remove(ObjectId id);                        // the object is gone; its Refs test false from now on
inline SceneObject* find(ObjectId id) noexcept;  // null when the id is empty or stale

namespace detail {
struct Slot {
  SceneObject* object = nullptr;
  uint32_t generation = 1;
};
// Constant-initialised (empty until the first add), so it is usable from any static
// initialiser. Slot 0 is never handed out. find is inline: every Ref test and parent walk
// goes through it, and a call per lookup was a tenth of a crowded frame.
inline std::vector<Slot> slots;
}  // namespace detail

inline SceneObject* find(ObjectId id) noexcept {
  const auto& slots = detail::slots;
  if (id.index == 0 || id.index >= slots.size()) return nullptr;
  const detail::Slot& s = slots[id.index];
  return s.generation == id.generation ? s.object : nullptr;
}
// Where find(id) reads, for a walk over many references that asks for them ahead of use
// (null when the id is outside the table); only an address, never to be read through.
inline const void* slot_address(ObjectId id) noexcept {
  return id.index < detail::slots.size() ? &detail::slots[id.index] : nullptr;
}
}  // namespace object_table

template <class T>
class Ref;

template <>
class Ref<SceneObject> {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(SceneObject* object);
  Ref(SceneObject& object) : Ref(&object) {}
  static Ref from_id(ObjectId id) { Ref r; r.id_ = id; return r; }

  SceneObject* get() const noexcept { return object_table::find(id_); }
  SceneObject* operator->() const;  // reports a null dereference clearly instead of crashing silently
  SceneObject& operator*() const { return *operator->(); }
  explicit operator bool() const noexcept { return get() != nullptr; }
  // True when the designer set the reference at all, even if its target is gone since.
  bool is_set() const noexcept { return static_cast<bool>(id_); }
  ObjectId id() const noexcept { return id_; }
  void reset() noexcept { id_ = {}; }
  bool operator==(const Ref& o) const noexcept { return id_ == o.id_; }

 private:
  ObjectId id_{};
};

using ObjectRef = Ref<SceneObject>;

// Reference to a component T: the owner object's id plus the component. Valid while the object is.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* component);  // defined in component.h
  Ref(T& component) : Ref(&component) {}

  // (checked here, not on the class, so that a component may hold a Ref to its own type)
  T* get() const noexcept {
    static_assert(std::is_base_of_v<Component, T>, "Ref<T> is for scene objects and components");
    return object_table::find(owner_) ? component_ : nullptr;
  }
  T* operator->() const;
  T& operator*() const { return *operator->(); }
  explicit operator bool() const noexcept { return get() != nullptr; }
  bool is_set() const noexcept { return static_cast<bool>(owner_); }
  ObjectId owner_id() const noexcept { return owner_; }
  void reset() noexcept { owner_ = {}; component_ = nullptr; }
  bool operator==(const Ref& o) const noexcept { return owner_ == o.owner_ && component_ == o.component_; }

 private:
  ObjectId owner_{};
  T* component_ = nullptr;
};

// Thrown (and reported with what() as a sentence) when game code breaks an engine contract:
// dereferencing an empty reference, scheduling an unknown routine, an index outside a table.
class ContractError;
[[noreturn]] void report_null_ref(const char* what);

}  // namespace ff
