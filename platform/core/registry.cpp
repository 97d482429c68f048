#include "platform/core/registry.h"

#include "platform/core/errors.h"

namespace ff {

void ComponentRegistry::add(const TypeInfo& type) {
  auto [it, inserted] = types_.emplace(type.name, &type);
  // Registering the very same type twice is harmless (two hosts sharing a module list).
  if (!inserted && it->second != &type)
    throw ContractError("Two different component types are both named '" + type.name + "'.");
}

const TypeInfo* ComponentRegistry::find(std::string_view name) const {
  auto it = types_.find(name);
  return it == types_.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> ComponentRegistry::all() const {
  std::vector<const TypeInfo*> out;
  out.reserve(types_.size());
  for (const auto& [name, type] : types_) out.push_back(type);
  return out;
}

}  // namespace ff
