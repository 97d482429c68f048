// `forgefire run` from the boot scene, end to end: the command line, the real content, the
// trace. One second after launch the level start is traced and the forge opens; launching
// writes nothing to the store.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "tests/app/run_in_process.h"

namespace ff::app {
namespace {

using test::flow_records;
using test::run_traced;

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
    std::vector<std::string> args = {"--seconds", "2"};
    args.insert(args.end(), row.set.begin(), row.set.end());
    const test::Outcome r = run_traced(args);

    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(flow_records(r.out), (std::vector<std::string>{
                                           R"(scene {"index":0,"name":"boot"})",
                                           row.start,
                                           R"(scene {"index":1,"name":"forge"})",
                                       }));
  }
}

TEST(BootRun, TheLevelStartIsTracedOneSecondAfterLaunch) {
  const test::Outcome r = run_traced({"--seconds", "2"});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const auto& record : test::trace_records(r.out)) {
    if (!record.contains("event")) continue;
    EXPECT_GE(record["t"].get<double>(), 1.0);
    EXPECT_LT(record["t"].get<double>(), 1.0 + 1.5 / 60);
    return;
  }
  ADD_FAILURE() << "no progression event in the trace:\n" << r.out;
}

}  // namespace
}  // namespace ff::app
