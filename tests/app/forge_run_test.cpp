// `forgefire run` through the forge, end to end: boot, the forge opens, a script presses the
// level's pistol and pinata at their screen positions, the forging show runs, "GunNum" is
// written and the arena opens.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "tests/app/run_in_process.h"
#include "tests/support/temp_dir.h"

namespace ff::app {
namespace {

using test::forge_records;
using test::Outcome;
using test::run_traced;

TEST(ForgeRun, PressingAGunAndAnElementForgesStoresTheNumberAndOpensTheArena) {
  struct Row {
    const char* level;
    const char* gun;
    const char* element;
    std::vector<std::string> expected;
  };
  // The gun pick writes the fresh number 0 at once; the element pick makes it the pair's.
  const Row rows[] = {
      {"3", "Pistol", "Pinata", {"scene 0", "scene 1", "GunNum 0", "GunNum 3", "scene 2"}},
      {"5", "Shotgun", "Coin", {"scene 0", "scene 1", "GunNum 0", "GunNum 7", "scene 2"}},
      {"1", "Rifle", "Heart", {"scene 0", "scene 1", "GunNum 0", "scene 2"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.gun + std::string(" + ") + row.element);
    ff::test::TempDir dir;
    const auto script = dir.write("picks.jsonl", std::string(R"({"t": 1.5, "press_object": "Forge/Catalogue/Guns/)") + row.gun +
                                                     "\"}\n" + R"({"t": 2.0, "press_object": "Forge/Catalogue/Elements/)" +
                                                     row.element + "\"}\n");
    const Outcome r = run_traced({"--set", std::string("CurrentLevel=") + row.level, "--script", script.string(), "--seconds", "9"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(forge_records(r.out), row.expected) << r.out.substr(0, 4000);
  }
}

TEST(ForgeRun, PressingOnlyTheElementWritesNothingAndStaysInTheForge) {
  ff::test::TempDir dir;
  const auto script = dir.write("pick.jsonl", R"({"t": 1.5, "press_object": "Forge/Catalogue/Elements/Pinata"})" "\n");
  const Outcome r = run_traced({"--set", "CurrentLevel=3", "--script", script.string(), "--seconds", "9"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(forge_records(r.out), (std::vector<std::string>{"scene 0", "scene 1"}));
}

}  // namespace
}  // namespace ff::app
