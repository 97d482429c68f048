// The process-wide object table and the Ref helpers that need it.
#include "platform/core/ref.h"

#include <string>
#include <vector>
#include "platform/core/errors.h"
#include "platform/core/scene_object.h"

namespace ff {
namespace object_table {
namespace {

struct Slot {
  SceneObject* object = nullptr;
  uint32_t generation = 1;
};

struct Table {
  std::vector<Slot> slots{Slot{}};  // slot 0 is never handed out
  std::vector<uint32_t> free;
};

Table& table() {
  static Table t;
  return t;
}

}  // namespace

ObjectId add(SceneObject* object) {
  Table& t = table();
  uint32_t index;
  if (!t.free.empty()) {
    index = t.free.back();
    t.free.pop_back();
  } else {
    index = static_cast<uint32_t>(t.slots.size());
    t.slots.push_back({});
  }
  t.slots[index].object = object;
  return {index, t.slots[index].generation};
}

void remove(ObjectId id) {
  Table& t = table();
  if (id.index == 0 || id.index >= t.slots.size()) return;
  Slot& s = t.slots[id.index];
  if (s.generation != id.generation || !s.object) return;
  s.object = nullptr;
  ++s.generation;
  if (s.generation == 0) s.generation = 1;  // wrapped: generation 0 would match empty ids
  t.free.push_back(id.index);
}

SceneObject* find(ObjectId id) noexcept {
  const Table& t = table();
  if (id.index == 0 || id.index >= t.slots.size()) return nullptr;
  const Slot& s = t.slots[id.index];
  return s.generation == id.generation ? s.object : nullptr;
}

}  // namespace object_table

Ref<SceneObject>::Ref(SceneObject* object) {
  if (object) id_ = object->id();
}

SceneObject* Ref<SceneObject>::operator->() const {
  SceneObject* o = get();
  if (!o) report_null_ref(is_set() ? "an object reference whose object was destroyed" : "an empty object reference");
  return o;
}

void report_null_ref(const char* what) {
  throw ContractError(std::string("Tried to use ") + what + ".");
}

namespace {
std::string describe_problems(const std::vector<LoadProblem>& problems) {
  std::string s = problems.size() == 1 ? "1 problem in content:" : std::to_string(problems.size()) + " problems in content:";
  for (const auto& p : problems) s += "\n  " + p.to_string();
  return s;
}
}  // namespace

LoadError::LoadError(std::vector<LoadProblem> problems)
    : std::runtime_error(describe_problems(problems)), problems_(std::move(problems)) {}

}  // namespace ff
