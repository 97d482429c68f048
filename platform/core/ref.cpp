// The process-wide object table and the Ref helpers that need it.
#include "platform/core/ref.h"

#include <string>
#include <vector>
#include "platform/core/errors.h"
#include "platform/core/scene_object.h"

namespace ff {
namespace object_table {
namespace {
// Constant-initialised like the slots, so both outlive every object made by a static.
std::vector<uint32_t> free_slots;
}  // namespace

ObjectId add(SceneObject* object) {
  auto& slots = detail::slots;
  if (slots.empty()) slots.emplace_back();  // slot 0 stays empty
  auto& free = free_slots;
  uint32_t index;
  if (!free.empty()) {
    index = free.back();
    free.pop_back();
  } else {
    index = static_cast<uint32_t>(slots.size());
    slots.emplace_back();
  }
  slots[index].object = object;
  return {index, slots[index].generation};
}

void remove(ObjectId id) {
  auto& slots = detail::slots;
  if (id.index == 0 || id.index >= slots.size()) return;
  detail::Slot& s = slots[id.index];
  if (s.generation != id.generation || !s.object) return;
  s.object = nullptr;
  ++s.generation;
  if (s.generation == 0) s.generation = 1;  // wrapped: generation 0 would match empty ids
  free_slots.push_back(id.index);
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
