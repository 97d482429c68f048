// The keys the game knows by name. Names are lower case and match what the client's keyboard
// layer and the input scripts send: letters "a".."z", digits "0".."9", "f1".."f12", "space",
// "return", "escape", "tab", "backspace", "delete", "insert", "home", "end", "page up",
// "page down", "up", "down", "left", "right", "left shift", "right shift", "left ctrl",
// "right ctrl", "left alt", "right alt", "`", "-", "=", "[", "]", ";", "'", ",", ".", "/", "\".
// Pitfall: names are exact and case-sensitive; "Space" is not a key (the raw event is dropped
// with a warning, a query throws).
#pragma once
#include <string_view>
#include <vector>

namespace ff {

const std::vector<std::string_view>& key_names();
// Index into key_names(), or -1 when the name is not a key.
int key_index(std::string_view name);

}  // namespace ff
