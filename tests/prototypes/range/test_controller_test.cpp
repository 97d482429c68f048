// TestController: reads "LevelNum" and "GunNum" when created, sets the Gun's damage by level,
// spawns the level's enemies at spawn points that never repeat twice in a row, and shows the
// forged gun's model.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "arena/enemy_health.h"
#include "platform/core/engine.h"
#include "prototypes/range/gun.h"
#include "prototypes/range/test_controller.h"
#include "tests/prototypes/range/range_world.h"

namespace game::test {
namespace {

// Spawn point i stands at x = i and faces i * 10 degrees of yaw, so a clone tells its point.
std::string spawner(std::string_view name, size_t points = 15) {
  // Each list is built twice: as JSON objects for the children and as quoted paths for the
  // controller's references. The paths begin with `name`, so several spawners can share a scene
  // without referring to each other's objects.
  std::string models, spots, model_refs, spot_refs;
  for (int i = 0; i < 8; ++i) {
    models += std::string(i ? "," : "") + R"({"name": "Model)" + std::to_string(i) + R"("})";
    model_refs += std::string(i ? "," : "") + "\"" + std::string(name) + "/Models/Model" + std::to_string(i) + "\"";
  }
  for (size_t i = 0; i < points; ++i) {
    // For i = 3 this gives "P3" at (3, 0, 30) with a yaw of 30 degrees.
    spots += std::string(i ? "," : "") + R"({"name": "P)" + std::to_string(i) + R"(", "position": [)" + std::to_string(i) +
             R"(, 0, 30], "rotation": [0, )" + std::to_string(i * 10) + R"(, 0]})";
    spot_refs += std::string(i ? "," : "") + "\"" + std::string(name) + "/Points/P" + std::to_string(i) + "\"";
  }
  return R"({"name": ")" + std::string(name) + R"(", "components": [{"type": "TestController", "m_guns": "Main Camera/Gun",
      "m_EnemyPrefabs": {"template": "Enemy"}, "m_ForgedGunPrefabs": [)" + model_refs + R"(], "m_EnemyPrefabsPos": [)" +
         spot_refs + R"(]}], "children": [{"name": "Models", "children": [)" + models + R"(]}, {"name": "Points", "children": [)" +
         spots + "]}]}";
}

// The spawn point of each spawned enemy, in spawn order.
std::vector<int> spawn_points(RangeWorld& w) {
  std::vector<int> out;
  // EnemyHealth sits on the clone's "Body", while the clone is placed by its root, so the position
  // is read through m_parent. Rounding absorbs float error before the conversion to a point
  // number.
  for (EnemyHealth* e : w.engine.find_components<EnemyHealth>())
    out.push_back(static_cast<int>(std::lround(e->m_parent->transform().position().x)));
  return out;
}

TEST(TestController, TheLevelSetsTheEnemyCountTheirSpeedAndTheGunsDamage) {
  struct Row {
    int32_t level;
    size_t enemies;
    float speed, damage;
  };
  // The enemy count does not simply grow with the level: 9 gives four enemies but 10 gives six.
  // Levels outside 1 to 10 spawn nothing yet still set the damage to 0.3, and their speed column
  // is not compared because there is no enemy to read.
  const Row rows[] = {{1, 2, 0, 0.5f},   {2, 4, 0.5f, 0.3f}, {3, 4, 0.5f, 0.3f}, {9, 4, 0.5f, 0.3f},
                      {4, 6, 0.5f, 0.3f}, {7, 6, 0.5f, 0.3f}, {10, 6, 0.5f, 0.3f}, {0, 0, 0, 0.3f},
                      {11, 0, 0, 0.3f},  {-3, 0, 0, 0.3f}};
  for (const Row& row : rows) {
    SCOPED_TRACE("level " + std::to_string(row.level));
    RangeWorld w;
    // The level has to be stored before the scene loads, because the controller reads it on
    // creation.
    w.store->write(kLevelNumKey, row.level);
    w.load(range_scene(spawner("Spawner")));
    EXPECT_FLOAT_EQ(w.get<Gun>("Main Camera/Gun").damage, row.damage);
    const auto enemies = w.engine.find_components<EnemyHealth>();
    EXPECT_EQ(enemies.size(), row.enemies);
    for (EnemyHealth* e : enemies) EXPECT_FLOAT_EQ(e->Speed, row.speed);
    EXPECT_EQ(w.get<TestController>("Spawner").lvlNum, row.level);
  }
  RangeWorld absent;
  absent.load(range_scene(spawner("Spawner")));
  EXPECT_TRUE(absent.engine.find_components<EnemyHealth>().empty()) << "no \"LevelNum\": level 0";
  EXPECT_FALSE(absent.store->find(kLevelNumKey).has_value()) << "read, never written";
}

TEST(TestController, ClonesTakeTheirPointsPlaceAndTurn) {
  RangeWorld w;
  w.store->write(kLevelNumKey, 10);
  w.load(range_scene(spawner("Spawner")));
  for (EnemyHealth* e : w.engine.find_components<EnemyHealth>()) {
    const ff::Transform& t = e->m_parent->transform();
    const float point = std::round(t.position().x);
    EXPECT_NEAR(t.position().z, 30, 1e-4);
    // The largest yaw is 14 * 10 = 140 degrees, below the half turn where an angle could come back
    // as negative.
    EXPECT_NEAR(t.euler().y, point * 10, 1e-2);
  }
}

TEST(TestController, SpawnPointsNeverRepeatTwiceInARowAcrossControllersAndScenes) {
  for (uint64_t seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    RangeWorld w;
    // Loading the scene already draws the spawn points, so the seed must be set before it.
    w.engine.random().reseed(seed);
    w.store->write(kLevelNumKey, 10);
    w.load(range_scene(spawner("First") + "," + spawner("Second")));
    std::vector<int> points = spawn_points(w);
    ASSERT_EQ(points.size(), 12u);
    // A later scene's controller continues from the class-wide last draw.
    w.load(range_scene(spawner("Third")));
    for (int p : spawn_points(w)) points.push_back(p);
    // With six spawns per controller, index 6 compares across the two controllers and index 12
    // across the two scenes.
    for (size_t i = 1; i < points.size(); ++i) EXPECT_NE(points[i], points[i - 1]) << "spawn " << i;
    for (int p : points) {
      EXPECT_GE(p, 0);
      EXPECT_LE(p, 14);
    }
  }
}

TEST(TestController, ARepeatIsRedrawnFromZeroToThirteenTheOnlyWayToReachZero) {
  RangeWorld w;
  auto& shared = TestController::class_wide(w.engine);
  int zeros = 0;
  for (int i = 0; i < 3000; ++i) {
    // Drawing from a copy reveals the engine's next number without consuming it. The range must
    // match the one passed to generateRandomNumber, or the prediction would not hold.
    ff::Random peek = w.engine.random();
    const int32_t first = peek.range_int(1, 15);
    const bool force_repeat = i % 2 == 0;
    // Every second round makes the coming draw a repeat, which gives at least 1500 redraws, so
    // missing 0 by chance is practically impossible.
    if (force_repeat) shared.lastRandomNumber = first;
    // Read before the call, which overwrites it with the new number.
    const int32_t last = shared.lastRandomNumber;
    const int32_t got = TestController::generateRandomNumber(w.engine, 1, 15);
    EXPECT_NE(got, last);
    EXPECT_EQ(shared.result, got);
    EXPECT_EQ(shared.lastRandomNumber, got);
    // Tests the numbers and not force_repeat, because a repeat can also occur by itself in the
    // other rounds.
    if (first != last) {
      EXPECT_EQ(got, first) << "no repeat: the first draw stands";
    } else {
      EXPECT_GE(got, 0);
      EXPECT_LE(got, 13) << "a redraw never gives 14";
    }
    zeros += got == 0;
  }
  EXPECT_GT(zeros, 0) << "0 is reachable through the redraw";
}

TEST(TestController, ShowsTheForgedGunsModelOrNoneForANumberWithout) {
  struct Row {
    bool set;
    int32_t gun;
    int shown;  // -1: none
  };
  // Gun 7 is the last of the eight models, and 8 and -1 lie just outside them. Without a stored
  // "GunNum" the controller shows model 0.
  const Row rows[] = {{true, 3, 3}, {true, 7, 7}, {false, 0, 0}, {true, 8, -1}, {true, -1, -1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.gun);
    RangeWorld w;
    if (row.set) w.store->write("GunNum", row.gun);
    w.load(range_scene(spawner("Spawner")));
    // All eight models are checked, so a second visible one fails too; with -1 no index matches
    // and each must be off.
    for (int i = 0; i < 8; ++i)
      EXPECT_EQ(w.object("Spawner/Models/Model" + std::to_string(i)).active_self(), i == row.shown) << "model " << i;
  }
}

TEST(TestController, SceneDataMissingWhatTheSpawnerNeedsIsRefusedByName) {
  struct Row {
    std::string scene;
    const char* field;
  };
  std::string no_gun = spawner("Spawner");
  // The reference still leads to an existing object, but one without a Gun component. The 17 is
  // the length of the replaced text with its quotes.
  no_gun.replace(no_gun.find("\"Main Camera/Gun\""), 17, "\"Main Camera\"");
  std::string no_health = spawner("Spawner");
  // "Impact" is a valid template that has no EnemyHealth, so the problem lies in its content and
  // not in a missing template.
  no_health.replace(no_health.find("{\"template\": \"Enemy\"}"), 21, "{\"template\": \"Impact\"}");
  // Fourteen points are one short, since the draws can reach index 14.
  const Row rows[] = {
      {range_scene(spawner("Spawner", 14)), "m_EnemyPrefabsPos"},
      {range_scene(no_gun), "m_guns"},
      {range_scene(no_health), "m_EnemyPrefabs"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.field);
    RangeWorld w;
    const auto problems = w.problems_of(row.scene);
    // Stops the test here, because front() below needs at least one problem.
    ASSERT_FALSE(problems.empty());
    bool named = false;
    // The field may be named by any of the problems, not necessarily the first.
    for (const auto& p : problems) named |= p.to_string().find(row.field) != std::string::npos;
    EXPECT_TRUE(named) << problems.front().to_string();
  }
}

}  // namespace
}  // namespace game::test
