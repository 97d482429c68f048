// TestController: sets up a test encounter on the shooting range when it is created. It reads
// the test level ("LevelNum", never written by the game; a tester sets it with
// `forgefire store set LevelNum N`) and the forged-gun number ("GunNum"), sets the damage of
// the range's Gun by level, spawns that level's enemies at spawn points drawn at random, and
// shows the model of the forged gun (every model off when the number has none).
//
//   level              enemies  enemy Speed  Gun damage
//   1                  2        0            0.5
//   2 3 5 6 8 9        4        0.5          0.3
//   4 7 10             6        0.5          0.3
//   anything else      none     -            0.3
//
// Spawn points never repeat twice in a row: generateRandomNumber(1, 15) draws from 1..14, and a
// draw equal to the previous result is redrawn from 0..13 until it differs. So point 0 is only
// reached through a redraw and point 14 never is; the spawn list needs 15 entries.
// Class-wide values: lastRandomNumber and result are shared by every TestController for the
// whole run, across scenes. They live with the engine (Engine::class_wide), which is what a
// run is here: each engine, and so each test or headless run, starts from 0 and 0, and no
// state leaks between engines in one process.
// Pitfalls:
//  - All the work happens in the creation step, before any start; there is no per-frame work.
//  - The enemies are clones of m_EnemyPrefabs; each must carry an EnemyHealth (on the clone's
//    root or below it), whose Speed is set after cloning. The clones belong to the scene.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>
#include "platform/core/component.h"
#include "platform/core/reflection.h"

namespace ff {
class Engine;
}

namespace game {

// The integer-store key of the test level; nothing in the game writes it.
inline constexpr std::string_view kLevelNumKey = "LevelNum";

class TestController final : public ff::Component {
 public:
  FF_COMPONENT(TestController)
  static void describe(ff::TypeBuilder<TestController>& t);

  static constexpr size_t kSpawnPointCount = 15;  // indices 0..14 can be drawn

  // The values every TestController of one run shares.
  struct ClassWide {
    int32_t lastRandomNumber = 0;  // the previous result of generateRandomNumber
    int32_t result = 0;            // the current result
  };
  static ClassWide& class_wide(ff::Engine& engine);

  // --- fields, in declared order ---
  int32_t gunNum = 0;                          // state: from "GunNum"
  int32_t lvlNum = 0;                          // state: from "LevelNum"
  ff::ObjectRef m_guns;                        // the object with the range's Gun
  std::vector<ff::ObjectRef> m_ForgedGunPrefabs;  // one model per forged-gun number
  int32_t m_enemyCount = 0;                    // state: size of the batch being spawned
  ff::ObjectRef m_EnemyPrefabs;                // the enemy template
  std::vector<ff::ObjectRef> m_EnemyPrefabsPos;  // spawn points, at least 15

  void on_create() override;

  void setDamage();
  void spawnEnemy();
  // A uniform draw in [min, max) that never equals the previous result: a repeat is redrawn
  // from [0, 14) until it differs. The value is also left in the class-wide result.
  static int32_t generateRandomNumber(ff::Engine& engine, int32_t min, int32_t max);
};

}  // namespace game
