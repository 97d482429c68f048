// The headless `forgefire play`: the autoplay player works the game through input alone. These
// tests cover the forge half, the screens that end a level, the command's output and its
// determinism; autoplay_levels_test.cpp plays whole levels through the arena.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>
#include "app/headless/autoplay.h"
#include "platform/core/engine.h"
#include "platform/core/reflection.h"
#include "tests/app/run_in_process.h"
#include "tests/support/temp_dir.h"

namespace ff::app {
namespace {

using ::testing::HasSubstr;

using test::forge_records;
using Result = test::Outcome;

// Takes its arguments by value so the subcommand and `--headless` can go in front of them. The
// caller passes only what differs, and unless that includes `--trace -` the output holds the
// command's readable report.
Result play(std::vector<std::string> extra) {
  extra.insert(extra.begin(), {"play", "--headless"});
  return test::run_in_process(extra);
}

// The forge visit of level 3 with `seed`: until the arena opens.
std::string level3_forge_trace(int seed) {
  // The in-memory store keeps nothing between calls, so two traces can differ only through the
  // seed. `--set` puts the player at level 3 without playing the levels before it.
  Result r = play({"--store", ":memory:", "--set", "CurrentLevel=3", "--seed", std::to_string(seed), "--seconds", "9",
                   "--trace", "-"});
  // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function returning void.
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

TEST(AutoplayForge, PressesAGunAndAnElementOfOneFamilyThenTheArenaOpens) {
  // Level 3 shows the rifle and the pistol with the gum, the chip and the pinata: the pairs
  // forge into 1 (gum rifle), 2 (chip rifle) or 3 (pinata pistol).
  std::set<std::string> chosen;
  // The pick depends on the seed, so one run shows only one pair. Eight runs check that each pick
  // is valid and, together, that picks vary.
  for (int seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::vector<std::string> records = forge_records(level3_forge_trace(seed));
    // Must stop the test here, since the index `size() - 2` below would wrap around on a shorter
    // list.
    ASSERT_GE(records.size(), 4u);
    EXPECT_EQ(records.front(), "scene 0");
    EXPECT_EQ(records.back(), "scene 2");
    // The arena's scene record comes last, so the forged gun is the record before it: with four
    // records, index 2.
    const std::string forged = records[records.size() - 2];
    EXPECT_THAT((std::vector<std::string>{"GunNum 1", "GunNum 2", "GunNum 3"}), ::testing::Contains(forged));
    chosen.insert(forged);
  }
  EXPECT_GE(chosen.size(), 2u) << "the seed must vary the forge's choice";
}

TEST(AutoplayForge, TheSameSeedGivesTheSameTraceAndTwoSeedsDifferentChoices) {
  const std::string a = level3_forge_trace(5);
  EXPECT_EQ(a, level3_forge_trace(5));
  bool differs = false;
  // Compares only the forge records, so a difference elsewhere in the trace does not count. Two
  // seeds may well agree, as there are just three pairs, so one differing seed is enough and ends
  // the loop.
  for (int seed = 6; seed <= 12 && !differs; ++seed) differs = forge_records(level3_forge_trace(seed)) != forge_records(a);
  EXPECT_TRUE(differs) << "seeds 6 to 12 all forged what seed 5 forged";
}

TEST(AutoplayForge, AForgeWithNothingToPickIsAnErrorNotAHang) {
  // No `--seconds` is given, so no time limit asked for here can end the run in place of the
  // player's own error.
  Result r = play({"--store", ":memory:", "--set", "CurrentLevel=11"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("autoplay: the forge (level 11) shows no gun with an element of its family to pick"));
  EXPECT_THAT(r.out, HasSubstr("forgefire play: stopped after 0 levels: 0 won, 0 lost"));
}

TEST(PlayCommand, PrintsEventsAndASummaryAndStopsAtAFrameLimit) {
  // Neither `--levels` nor `--seed` is passed, so the 3 levels and seed 1 in the report are
  // defaults. At 60 frames a second, 3.0 s is 180 frames; reaching the limit still exits with 0.
  Result r = play({"--store", ":memory:", "--seconds", "3"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("forgefire play: autoplay, headless: 3 levels from the boot scene, seed 1"));
  EXPECT_THAT(r.out, HasSubstr("frame 60 (1.0 s): event Start level001 score 0\n"));
  EXPECT_THAT(r.out, HasSubstr("forgefire play: stopped by --seconds 3.0 after 0 levels: 0 won, 0 lost; cash 0, Loop 0; "
                               "3.0 s of game time (180 frames)"));
}

TEST(PlayCommand, RejectsABadLevelCount) {
  for (const char* bad : {"0", "-1", "two"}) {
    SCOPED_TRACE(bad);
    Result r = play({"--levels", bad});
    // Bad usage exits with 2, unlike the 1 of a run that fails while playing.
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err, HasSubstr("--levels: expected a whole number of at least 1"));
  }
}

// A screen with one control bound to `retry`, whose routine counts presses and, when `moves`,
// opens another scene as a real fail screen's control does.
class RetryProbe final : public Component {
 public:
  FF_COMPONENT(RetryProbe)
  static void describe(TypeBuilder<RetryProbe>& t) {
    // Exposed as a field so the scene JSON can choose the behaviour for each test parameter.
    t.field("moves", &RetryProbe::moves);
    t.routine("retry", &RetryProbe::retry);
  }
  bool moves = false;
  // Static, so the count can still be read after the scene change, without needing the component.
  static inline int presses = 0;
  void retry() {
    ++presses;
    if (moves) engine().open_scene("after");
  }
};

class AutoplayScreens : public ::testing::TestWithParam<bool> {};

TEST_P(AutoplayScreens, PressesTheFailScreensControlAndReportsOneThatDoesNothing) {
  const bool moves = GetParam();
  ff::test::TempDir dir;
  dir.write("scenes.json", R"({"scenes": [{"build_index": 0, "names": ["fail"], "file": "fail.json"},
                                          {"build_index": 1, "names": ["after"], "file": "after.json"}]})");
  // Both anchors are the same point, so the offsets alone give the size: -60 to 60 by -20 to 20 is
  // a control 120 wide and 40 high.
  dir.write("fail.json", std::string(R"({"objects": [{"name": "Fail screen", "components": [
      {"type": "UIRect", "anchor_min": [0.5, 0.25], "anchor_max": [0.5, 0.25], "offset_min": [-60, -20], "offset_max": [60, 20]},
      {"type": "UIButton", "actions": [{"target": "Fail screen", "component": "RetryProbe", "routine": "retry"}]},
      {"type": "RetryProbe", "moves": )") + (moves ? "true" : "false") + "}]}]}");
  // Holds no control, so once the game has moved on there is nothing left to press and the count
  // stays at 1.
  dir.write("after.json", R"({"objects": []})");
  HostConfig config;
  config.content_dir = dir.path();
  // The temporary folder holds only scenes, so the settings come from the source tree.
  config.settings_file = std::filesystem::path(FF_SOURCE_DIR) / "content/settings.toml";
  Host host(config);
  // Registered before the scene opens, because fail.json names this component type.
  host.engine().registry().add<RetryProbe>();
  AutoplayPlayer player(1);
  host.add_driver(player);
  host.open_scene("0");
  // The static count carries over from the other parameter's run, so it is cleared before the
  // first frame.
  RetryProbe::presses = 0;
  if (moves) {
    host.run_until_time(2);
    EXPECT_EQ(RetryProbe::presses, 1);
    EXPECT_EQ(host.engine().scene_index(), 1);
  } else {
    try {
      // Ten seconds is only a ceiling: the player is expected to throw earlier, and FAIL is
      // reached only if it does not.
      host.run_until_time(10);
      FAIL() << "a control that does nothing must stop the player";
    } catch (const AutoplayError& e) {
      EXPECT_THAT(e.what(), HasSubstr("pressing the control \"Fail screen\" (bound to retry) 3 times did not move the game on"));
    }
    // Checks that the three presses named in the message really reached the routine.
    EXPECT_EQ(RetryProbe::presses, 3);
  }
}

INSTANTIATE_TEST_SUITE_P(MovingOnOrNot, AutoplayScreens, ::testing::Bool());

}  // namespace
}  // namespace ff::app
