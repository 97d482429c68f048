// `forgefire run` through the forge, end to end: boot, the forge opens, a script presses the
// level's pistol and pinata at their screen positions, the forging show runs, "GunNum" is
// written and the arena opens.
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>
#include "app/headless/cli.h"
#include "tests/support/temp_dir.h"

namespace ff::app {
namespace {

struct RunResult {
  int status;
  std::string trace, err;
};

RunResult run_forgefire(const std::vector<std::string>& extra) {
  std::vector<std::string> args = {"forgefire", "run", "--store", ":memory:", "--trace", "-"};
  args.insert(args.end(), extra.begin(), extra.end());
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  const int status = forgefire_main(static_cast<int>(argv.size()), argv.data(), out, err);
  return {status, out.str(), err.str()};
}

// The trace's scene changes and "GunNum" writes, each as "scene N" or "GunNum V", in order.
std::vector<std::string> forge_records(const std::string& trace) {
  std::vector<std::string> out;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) continue;
    const auto r = nlohmann::json::parse(line);
    if (r.contains("scene")) out.push_back("scene " + std::to_string(r["scene"]["index"].get<int>()));
    if (r.contains("store") && r["store"]["key"] == "GunNum")
      out.push_back("GunNum " + std::to_string(r["store"]["value"].get<int>()));
  }
  return out;
}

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
    const RunResult r = run_forgefire({"--set", std::string("CurrentLevel=") + row.level, "--script", script.string(), "--seconds", "9"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(forge_records(r.trace), row.expected) << r.trace.substr(0, 4000);
  }
}

TEST(ForgeRun, PressingOnlyTheElementWritesNothingAndStaysInTheForge) {
  ff::test::TempDir dir;
  const auto script = dir.write("pick.jsonl", R"({"t": 1.5, "press_object": "Forge/Catalogue/Elements/Pinata"})" "\n");
  const RunResult r = run_forgefire({"--set", "CurrentLevel=3", "--script", script.string(), "--seconds", "9"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(forge_records(r.trace), (std::vector<std::string>{"scene 0", "scene 1"}));
}

}  // namespace
}  // namespace ff::app
