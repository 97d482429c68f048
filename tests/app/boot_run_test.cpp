// `forgefire run` from the boot scene, end to end: the command line, the real content, the
// trace. One second after launch the level start is traced and the forge opens; launching
// writes nothing to the store.
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>
#include "app/headless/cli.h"

namespace ff::app {
namespace {

// The trace's scene, event and store records, each as one compact line without its stamp.
std::vector<std::string> flow_records(const std::string& trace) {
  std::vector<std::string> out;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) continue;
    const auto record = nlohmann::ordered_json::parse(line);
    for (const char* kind : {"scene", "event", "store"})
      if (record.contains(kind)) out.push_back(std::string(kind) + " " + record[kind].dump());
  }
  return out;
}

TEST(BootRun, TracesTheLevelStartAndTheForgeOpeningFromTheBootScene) {
  struct Row {
    std::vector<std::string> set;
    std::string start;
  };
  const Row rows[] = {
      {{}, R"(event {"status":"Start","progression":"level001","score":0})"},
      {{"--set", "CurrentLevel=7", "--set", "Cash=60000"},
       R"(event {"status":"Start","progression":"level007","score":60000})"},
      {{"--set", "CurrentLevel=10", "--set", "Cash=90000", "--set", "Loop=1"},
       R"(event {"status":"Start","progression":"levelLOOP","score":90000})"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.start);
    std::vector<std::string> args = {"forgefire", "run", "--store", ":memory:", "--seconds", "2", "--trace", "-"};
    args.insert(args.end(), row.set.begin(), row.set.end());
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    std::ostringstream out, err;

    ASSERT_EQ(forgefire_main(static_cast<int>(argv.size()), argv.data(), out, err), 0) << err.str();
    EXPECT_EQ(flow_records(out.str()), (std::vector<std::string>{
                                           R"(scene {"index":0,"name":"boot"})",
                                           row.start,
                                           R"(scene {"index":1,"name":"forge"})",
                                       }));
  }
}

TEST(BootRun, TheLevelStartIsTracedOneSecondAfterLaunch) {
  const char* argv[] = {"forgefire", "run", "--store", ":memory:", "--seconds", "2", "--trace", "-"};
  std::ostringstream out, err;
  ASSERT_EQ(forgefire_main(8, argv, out, err), 0) << err.str();
  std::istringstream lines(out.str());
  for (std::string line; std::getline(lines, line);) {
    const auto record = nlohmann::json::parse(line);
    if (!record.contains("event")) continue;
    EXPECT_GE(record["t"].get<double>(), 1.0);
    EXPECT_LT(record["t"].get<double>(), 1.0 + 1.5 / 60);
    return;
  }
  ADD_FAILURE() << "no progression event in the trace:\n" << out.str();
}

}  // namespace
}  // namespace ff::app
