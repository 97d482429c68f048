// Compile-time type identity without RTTI on possibly incomplete types: a unique key per type
// (for typed service tables) and a readable name (for error messages).
#pragma once
#include <string>
#include <string_view>

namespace ff::detail {

template <class T>
struct TypeKeyTag {
  static constexpr char id = 0;
};
template <class T>
constexpr const void* service_key() { return &TypeKeyTag<T>::id; }

// "ff::IntStore" from the compiler's function signature; works on incomplete types.
template <class T>
std::string type_display_name() {
  std::string_view f = __PRETTY_FUNCTION__;  // "... [with T = ff::IntStore; ...]"
  auto start = f.find("T = ");
  if (start == std::string_view::npos) return std::string(f);
  start += 4;
  auto end = f.find_first_of(";]", start);
  return std::string(f.substr(start, end - start));
}

}  // namespace ff::detail
