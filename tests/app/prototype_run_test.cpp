// `forgefire run --scene range` and `--scene playground`, end to end: the shipped prototype
// scenes open on their own, and a script shoots the range's front crate with the laser or
// drags a crate and swipes in the playground.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>
#include "tests/app/run_in_process.h"
#include "tests/support/temp_dir.h"

namespace ff::app {
namespace {

struct RunResult {
  int status;
  std::vector<nlohmann::json> records;
  std::string err;
};

RunResult run_scene(const std::string& scene, const std::string& script_text, const std::vector<std::string>& extra) {
  ff::test::TempDir dir;
  const auto script = dir.write("script.jsonl", script_text);
  std::vector<std::string> args = {"--scene", scene, "--script", script.string()};
  args.insert(args.end(), extra.begin(), extra.end());
  const test::Outcome o = test::run_traced(args);
  return {o.status, test::trace_records(o.out), o.err};
}

// Every value a watch took, in order.
std::vector<nlohmann::json> watched(const RunResult& r, const std::string& watch) {
  std::vector<nlohmann::json> out;
  for (const auto& rec : r.records)
    if (rec.contains("watch") && rec["watch"].contains(watch)) out.push_back(rec["watch"][watch]);
  return out;
}

bool has_error_or_store_write(const RunResult& r, const std::string& key) {
  for (const auto& rec : r.records)
    if (rec.contains("error") || (rec.contains("store") && rec["store"]["key"] == key)) return true;
  return false;
}

TEST(PrototypeRun, ThreeLaserShotsSwitchTheRangesFrontCrateOff) {
  const std::string health = "Crates/Crate 1:ShootableBox.currentHealth";
  const RunResult r = run_scene("range",
                                R"({"t": 0.2, "button": {"Fire1": "down"}}
{"t": 0.3, "button": {"Fire1": "up"}}
{"t": 0.4, "button": {"Fire1": "down"}}
{"t": 0.5, "button": {"Fire1": "up"}}
{"t": 0.7, "button": {"Fire1": "down"}}
{"t": 0.8, "button": {"Fire1": "up"}}
{"t": 1.2, "button": {"Fire1": "down"}}
{"t": 1.3, "button": {"Fire1": "up"}}
)",
                                {"--seconds", "2", "--watch", health});
  ASSERT_EQ(r.status, 0) << r.err;
  // The press at 0.4 s falls inside the quarter-second lockout and does nothing.
  EXPECT_EQ(watched(r, health), (std::vector<nlohmann::json>{3, 2, 1, 0}));
}

TEST(PrototypeRun, TheTestLevelIsReadFromTheStoreAndNeverWritten) {
  const std::string damage = "Main Camera/Gun:Gun.damage";
  const std::string speed = "RangeEnemy/Body:EnemyHealth.Speed";
  struct Row {
    std::vector<std::string> set;
    nlohmann::json damage, speed;
  };
  const Row rows[] = {
      {{"--set", "LevelNum=1", "--set", "GunNum=3"}, 0.5, 0.0},
      {{"--set", "LevelNum=4"}, 0.3, 0.5},
      {{}, 0.3, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.set.empty() ? "no level" : row.set[1]);
    std::vector<std::string> extra = {"--frames", "3", "--watch", damage, "--watch", speed};
    extra.insert(extra.end(), row.set.begin(), row.set.end());
    const RunResult r = run_scene("range", "", extra);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(watched(r, damage), std::vector<nlohmann::json>{row.damage});
    EXPECT_EQ(watched(r, speed), std::vector<nlohmann::json>{row.speed});
    EXPECT_FALSE(has_error_or_store_write(r, "LevelNum"));
  }
}

TEST(PrototypeRun, DraggingACrateAndSwipingInThePlayground) {
  const std::string target = "Drag Area/Player:characterMovement.m_playerTargetPosition";
  const std::string dragging = "Drag Area/Player:characterMovement.m_bDragging";
  const std::string steps = "Swipes/Stepper:SwipeTest.desiredPosition";
  // Crate A sits at world (0, 4), screen (270, 720), 60 pixels a unit; the player at (-2.5, 4.5).
  const RunResult r = run_scene("playground",
                                R"({"frame": 5, "pointer": "down", "x": 270, "y": 720}
{"frame": 6, "pointer": "move", "x": 330, "y": 720}
{"frame": 7, "pointer": "up", "x": 330, "y": 720}
{"frame": 10, "pointer": "down", "x": 200, "y": 300}
{"frame": 11, "pointer": "move", "x": 200, "y": 100}
{"frame": 12, "pointer": "up", "x": 200, "y": 100}
)",
                                {"--frames", "15", "--watch", target, "--watch", dragging, "--watch", steps});
  ASSERT_EQ(r.status, 0) << r.err;
  // The target is the pointer's world point plus the crate's offset from the player.
  EXPECT_EQ(watched(r, target), (std::vector<nlohmann::json>{{0.0, 0.0, 0.0}, {3.5, 3.5, 0.0}}));
  EXPECT_EQ(watched(r, dragging), (std::vector<nlohmann::json>{false, true, false}));
  EXPECT_EQ(watched(r, steps), (std::vector<nlohmann::json>{{0.0, 0.0, 0.0}, {0.0, 0.0, -1.0}}));
}

}  // namespace
}  // namespace ff::app
