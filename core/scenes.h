// The game's scenes by build index. The boot scene is opened by the engine at launch and never
// again; every later change is between the forge and the arena, and it is always requested
// through the game core (LoadForgeScene, LoadShootScene).
#pragma once

namespace game {

inline constexpr int kBootScene = 0;
inline constexpr int kForgeScene = 1;
inline constexpr int kArenaScene = 2;

}  // namespace game
