// An environment of the test's own for code that reads variables through an EnvLookup.
//
//   default_data_dir(env_of({{"XDG_DATA_HOME", "/d"}}));
#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include "platform/services/paths.h"

namespace ff::test {

// Looks names up in `vars`; any other name is unset.
inline EnvLookup env_of(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](std::string_view name) -> std::optional<std::string> {
    auto it = vars.find(std::string(name));
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

}  // namespace ff::test
