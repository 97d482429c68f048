// Names of analytics progressions. A level is reported as "level" followed by its number in
// at least three digits, zero-padded (1 -> level001, 1000 -> level1000, -5 -> level-005); the
// levels played after the first pass are all reported under the one name "levelLOOP".
// Pitfall: the padding counts digits only, so a minus sign comes before the zeros.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace game {

inline constexpr std::string_view kLoopProgressionName = "levelLOOP";

// "level" + the level written with at least three digits.
std::string level_progression_name(int32_t level);

}  // namespace game
