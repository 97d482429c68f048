// `forgefire run` through a whole level, end to end from the boot scene: the forge opens, a
// script forges the level's Heart Rifle, and in the arena either runs circles around the
// enemies until the level is won and presses the win screen's Next, or stands still until the
// avatar is knocked out and presses the fail screen's Retry. The trace must show the level's
// outcome as the game core reports and stores it.
#include <gtest/gtest.h>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>
#include "app/headless/host.h"
#include "app/headless/script.h"
#include "arena/enemy_ctrl.h"
#include "arena/shoot_ctrl.h"
#include "arena/top_down_player.h"
#include "platform/core/engine.h"
#include "tests/app/run_in_process.h"
#include "tests/support/temp_dir.h"

namespace ff::app {
namespace {

using test::flow_records;
using test::run_traced;

// Level 1's forge shows the Rifle and the Heart; the pair is forged gun 0. The arena opens at
// 7.5 s (frame 450), when the forging show ends.
constexpr const char* kForgeHeartRifle =
    R"({"t": 1.5, "press_object": "Forge/Catalogue/Guns/Rifle"})"
    "\n"
    R"({"t": 2.0, "press_object": "Forge/Catalogue/Elements/Heart"})"
    "\n";
constexpr int kArenaOpenFrame = 450;

// A player who keeps moving: from frame `first` the joystick is held and pushed east until the
// avatar (20 units/s) is `radius` units out from the arena's centre, then turned steadily so the
// avatar circles the centre, where the enemies gather, for `seconds`. The stick is released at
// the end so later presses are clean.
std::string circling_player(int first, double seconds, double radius) {
  constexpr double kBaseX = 270, kBaseY = 300, kStick = 100, kSpeed = 20, kDt = 1.0 / 60;
  std::string script;
  const auto line = [&](int frame, const char* phase, double x, double y) {
    script += nlohmann::json{{"frame", frame}, {"pointer", phase}, {"x", x}, {"y", y}}.dump() + "\n";
  };
  line(first, "down", kBaseX, kBaseY);
  const double run_out = radius / kSpeed;
  const int frames = static_cast<int>(std::lround(seconds / kDt));
  for (int k = 1; k < frames; ++k) {
    const double t = k * kDt;
    const double turn = t < run_out ? -std::numbers::pi / 2 : (t - run_out) * kSpeed / radius;
    line(first + k, "move", kBaseX - kStick * std::sin(turn), kBaseY + kStick * std::cos(turn));
  }
  line(first + frames, "up", kBaseX, kBaseY);
  return script;
}

const std::vector<std::string> kUpToTheArena = {
    R"(scene {"index":0,"name":"boot"})",
    R"(event {"status":"Start","progression":"level001","score":0})",
    R"(scene {"index":1,"name":"forge"})",
    R"(store {"key":"GunNum","value":0})",
    R"(scene {"index":2,"name":"arena"})",
    R"(store {"key":"Tut","value":0})",
};

std::vector<std::string> then(std::vector<std::string> head, const std::vector<std::string>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

TEST(ArenaRun, AMovingPlayerForgesWinsLevelOneAndNextOpensLevelTwo) {
  ff::test::TempDir dir;
  // Level 1 is one wave of three; the Heart Rifle clears it about ten seconds into the arena.
  const auto script = dir.write("win.jsonl", kForgeHeartRifle + circling_player(kArenaOpenFrame + 6, 16, 9) +
                                                 R"({"t": 25.0, "press_object": "Canvas/Win Screen/Next"})"
                                                 "\n");
  const test::Outcome r =
      run_traced({"--script", script.string(), "--seconds", "26", "--watch", "Player:TopDownPlayer.Fill"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(flow_records(r.out),
            then(kUpToTheArena, {
                                    R"(event {"status":"Complete","progression":"level001","score":0})",
                                    R"(store {"key":"CurrentLevel","value":2})",
                                    R"(store {"key":"Cash","value":10000})",
                                    R"(event {"status":"Start","progression":"level002","score":10000})",
                                    R"(scene {"index":1,"name":"forge"})",
                                }));
  // Kept on the move, the avatar was never touched: its health was traced once, full.
  EXPECT_EQ(r.out.find("\"Player:TopDownPlayer.Fill\":0"), std::string::npos);
}

TEST(ArenaRun, APlayerWhoStandsStillIsKnockedOutAndRetryReopensTheArenaWithoutAStart) {
  ff::test::TempDir dir;
  // The wave reaches the avatar in the middle of the floor and knocks it out within seconds; the
  // fail screen follows one second later, so Retry can be pressed at 15 s.
  const auto script = dir.write("lose.jsonl", std::string(kForgeHeartRifle) +
                                                  R"({"t": 15.0, "press_object": "Canvas/Fail Screen/Retry"})"
                                                  "\n");
  const test::Outcome r = run_traced({"--script", script.string(), "--seconds", "17"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(flow_records(r.out), then(kUpToTheArena, {
                                                           R"(event {"status":"Fail","progression":"level001","score":0})",
                                                           R"(scene {"index":2,"name":"arena"})",
                                                       }));
}

// The arena on its own (no game core), at a level and with a gun chosen as a designer would, run
// until the level is won or the avatar is knocked out, or until `seconds` of game time.
struct Outcome {
  bool won = false, knocked_out = false;
  double at = 0;       // game seconds when it happened
  int armed_gun = -1;  // the gun the rack armed
};

Outcome play_arena(int level, int gun, const std::string& script, double seconds) {
  Host host;
  host.set_script(parse_script(script, "player.jsonl"));
  host.open_scene("arena");
  host.engine().find_component<game::EnemyCtrl>()->set_current_level(level - 1);
  auto* rack = host.engine().find_component<game::ShootCtrl>();
  rack->set_current_gun(gun);
  const auto* avatar = host.engine().find_component<game::TopDownPlayer>();
  Outcome o;
  while (host.time() < seconds) {
    host.run_frame();
    o = {!avatar->CanMove, !avatar->alive(), host.time(), rack->current_gun()};
    if (o.won || o.knocked_out) break;
  }
  host.finish();
  return o;
}

// The balance of each level: with every gun, a player who keeps circling wins, and a player who
// never touches the stick is knocked out and never wins.
class ArenaLevel : public ::testing::TestWithParam<int> {};

TEST_P(ArenaLevel, IsWonByAMovingPlayerAndLostByOneWhoStandsStillWithEveryGun) {
  const int level = GetParam();
  const std::string circling = circling_player(6, 150, 9);
  for (int gun = 0; gun < game::ShootCtrl::kGunCount; ++gun) {
    SCOPED_TRACE("gun " + std::to_string(gun));
    const Outcome moving = play_arena(level, gun, circling, 150);
    EXPECT_EQ(moving.armed_gun, gun);
    EXPECT_TRUE(moving.won && !moving.knocked_out) << "after " << moving.at << " s";
    const Outcome still = play_arena(level, gun, "", 30);
    EXPECT_TRUE(still.knocked_out && !still.won) << "after " << still.at << " s";
  }
}

INSTANTIATE_TEST_SUITE_P(TenLevels, ArenaLevel, ::testing::Range(1, 11),
                         [](const ::testing::TestParamInfo<int>& p) { return "Level" + std::to_string(p.param); });

}  // namespace
}  // namespace ff::app
