// The component types that scene data may name. Each module registers its own types in one
// function (register_<module>_components), called by the host: static libraries drop
// self-registering globals, so registration is explicit.
#pragma once
#include <map>
#include <string>
#include <vector>
#include "platform/core/reflection.h"

namespace ff {

class ComponentRegistry {
 public:
  template <class T>
  void add() { add(T::static_type()); }
  void add(const TypeInfo& type);  // a second type of the same name is a ContractError
  const TypeInfo* find(std::string_view name) const;
  std::vector<const TypeInfo*> all() const;

 private:
  std::map<std::string, const TypeInfo*, std::less<>> types_;
};

}  // namespace ff
