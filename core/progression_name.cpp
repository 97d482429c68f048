#include "core/progression_name.h"

namespace game {

std::string level_progression_name(int32_t level) {
  // Widen before negating so the lowest level keeps its digits.
  const int64_t value = level;
  const uint64_t magnitude = static_cast<uint64_t>(value < 0 ? -value : value);
  std::string digits = std::to_string(magnitude);
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  std::string name = "level";
  if (value < 0) name += '-';
  name += digits;
  return name;
}

}  // namespace game
