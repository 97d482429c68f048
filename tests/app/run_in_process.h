// Runs the forgefire command line inside the test process, and reads the JSON-lines trace a run
// writes with `--trace -`.
//
//   Outcome o = run_traced({"--seconds", "2"});  // or run_in_process({"run", ...})
//   ASSERT_EQ(o.status, 0) << o.err;
//   EXPECT_EQ(flow_records(o.out)[0], R"(scene {"index":0,"name":"boot"})");
#pragma once
#include <sstream>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>
#include "app/headless/cli.h"

namespace ff::app::test {

struct Outcome {
  int status = -1;  // the exit status; -1 when it did not exit normally
  std::string out, err;
};

// `args` as typed after the program's name.
inline Outcome run_in_process(const std::vector<std::string>& args) {
  std::vector<const char*> argv{"forgefire"};
  for (const auto& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  const int status = forgefire_main(static_cast<int>(argv.size()), argv.data(), out, err);
  return {status, out.str(), err.str()};
}

// `forgefire run` from an empty store kept in memory, tracing to `out`, with `extra` options.
inline Outcome run_traced(const std::vector<std::string>& extra) {
  std::vector<std::string> args = {"run", "--store", ":memory:", "--trace", "-"};
  args.insert(args.end(), extra.begin(), extra.end());
  return run_in_process(args);
}

// Every record of a trace, in order (ordered_json keeps each record's keys as written).
template <class Json = nlohmann::json>
std::vector<Json> trace_records(const std::string& trace) {
  std::vector<Json> out;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) out.push_back(Json::parse(line));
  return out;
}

// The trace's scene, event and store records, each as one compact line without its stamp.
inline std::vector<std::string> flow_records(const std::string& trace) {
  std::vector<std::string> out;
  for (const auto& record : trace_records<nlohmann::ordered_json>(trace))
    for (const char* kind : {"scene", "event", "store"})
      if (record.contains(kind)) out.push_back(std::string(kind) + " " + record[kind].dump());
  return out;
}

// The trace's scene changes and "GunNum" writes, each as "scene N" or "GunNum V", in order.
inline std::vector<std::string> forge_records(const std::string& trace) {
  std::vector<std::string> out;
  for (const auto& r : trace_records(trace)) {
    if (r.contains("scene")) out.push_back("scene " + std::to_string(r["scene"]["index"].get<int>()));
    if (r.contains("store") && r["store"]["key"] == "GunNum")
      out.push_back("GunNum " + std::to_string(r["store"]["value"].get<int>()));
  }
  return out;
}

}  // namespace ff::app::test
