/*
 * Builds the list of key names and the reverse lookup from name to position, each once, on first
 * use. A key's index is its place in the list, and InputSnapshot stores key states by the same
 * index, so the order built here ties the two together.
 */
#include "platform/input/key_names.h"
#include <string>
#include <unordered_map>

namespace ff {
namespace {

std::vector<std::string_view> build_names() {
  static std::vector<std::string> storage;  // owns the generated names; never resized after
  std::vector<std::string> generated;
  // Letters take indices 0 to 25, digits 26 to 35 and f1 to f12 36 to 47, which puts "space" at
  // 48.
  for (char c = 'a'; c <= 'z'; ++c) generated.emplace_back(1, c);
  for (char c = '0'; c <= '9'; ++c) generated.emplace_back(1, c);
  for (int f = 1; f <= 12; ++f) generated.push_back("f" + std::to_string(f));
  storage = std::move(generated);
  // Views are taken only now that the strings have stopped moving; growth of the vector could
  // relocate short strings and leave earlier views dangling.
  std::vector<std::string_view> names(storage.begin(), storage.end());
  for (std::string_view n : {"space", "return", "escape", "tab", "backspace", "delete", "insert", "home",
                             "end", "page up", "page down", "up", "down", "left", "right", "left shift",
                             "right shift", "left ctrl", "right ctrl", "left alt", "right alt", "`", "-",
                             "=", "[", "]", ";", "'", ",", ".", "/", "\\"})
    names.push_back(n);
  return names;
}

}  // namespace

const std::vector<std::string_view>& key_names() {
  static const std::vector<std::string_view> names = build_names();
  return names;
}

int key_index(std::string_view name) {
  static const std::unordered_map<std::string_view, int> index = [] {
    std::unordered_map<std::string_view, int> m;
    const auto& names = key_names();
    for (size_t i = 0; i < names.size(); ++i) m.emplace(names[i], static_cast<int>(i));
    return m;
  }();
  auto it = index.find(name);
  return it == index.end() ? -1 : it->second;
}

}  // namespace ff
