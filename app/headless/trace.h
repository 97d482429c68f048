// The trace: what happened in a run, one JSON object per line, each stamped with the frame and
// game time it happened at. It is the game's bug-report and acceptance format (README.md,
// "Scripts and traces", is the format's reference):
//
//   {"frame":0,"t":0.0,"scene":{"index":0,"name":"boot"}}
//   {"frame":62,"t":1.05,"event":{"status":"Start","progression":"level001","score":0}}
//   {"frame":400,"t":6.683333,"store":{"key":"GunNum","value":3}}
//   {"frame":401,"t":6.7,"watch":{"Player:TopDownPlayer.health":0.9}}
//   {"frame":600,"t":10.0,"end":{"frames":600,"unchanged_store_writes":{"GunNum":199}}}
//
// Determinism is the point: the same run gives byte-identical traces. So a record holds no
// wall-clock time, no address, no object id and no counter that lives outside the run; game
// times are rounded to microseconds and single-precision values are written in their shortest
// form (0.1, not 0.10000000149011612).
//
// Pitfalls:
//  - Every string in every record passes through the log's secret scrubbing, so a secret that
//    reaches a store key, a log line or a watched field is still never written.
//  - A store write of the value already stored is only counted (the forge writes one key every
//    frame), unless all_store_writes is set.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>
#include <nlohmann/json.hpp>
#include "platform/services/log.h"

namespace ff {
struct ProgressionEvent;
}

namespace ff::app {

using TraceRecord = nlohmann::ordered_json;

struct TraceOptions {
  bool all_store_writes = false;  // trace writes of an unchanged value too
};

class Trace {
 public:
  using Listener = std::function<void(const TraceRecord& record)>;

  explicit Trace(TraceOptions options = {}) : options_(options) {}

  // Receivers of every record, in the order added (a JSON-lines file, a readable printer...).
  void add_listener(Listener listener) { listeners_.push_back(std::move(listener)); }

  // Where the frame number and game time stamped on each record come from (the engine's
  // frame_count() and time() in a run). Without one, every record says frame 0 at 0 s.
  struct Stamp {
    uint64_t frame = 0;
    double time = 0;
  };
  void set_clock(std::function<Stamp()> clock) { clock_ = std::move(clock); }

  void store_write(std::string_view key, int32_t value, bool changed);
  void scene_loaded(int index, std::string_view name);
  void log_line(LogLevel level, std::string_view tag, std::string_view text);
  void progression(const ProgressionEvent& event);
  // Values of watched fields that changed this frame, by watch name; nothing when empty.
  void watch(const nlohmann::ordered_json& changed);
  // A failure that ended the run (a broken contract in game code, a bad script record).
  void error(std::string_view text);
  // The closing record: frames run and the store writes that were only counted.
  void end(uint64_t frames_run);

  // Writes `stand_in` wherever `text` appears in a string of a record: a run's temporary
  // folder differs from run to run, and the trace must not.
  void add_substitution(std::string text, std::string stand_in);

  // Unchanged writes per key so far.
  const std::map<std::string, uint64_t, std::less<>>& unchanged_writes() const { return unchanged_; }

 private:
  void emit(const char* kind, TraceRecord body);

  TraceOptions options_;
  std::vector<Listener> listeners_;
  std::function<Stamp()> clock_;
  std::vector<std::pair<std::string, std::string>> substitutions_;
  std::map<std::string, uint64_t, std::less<>> unchanged_;
};

// A listener that writes each record as one line and flushes, so a crash loses nothing.
Trace::Listener jsonl_writer(std::ostream& out);

// One record as a line a person reads: "frame 62 (1.05 s): event Start level001 score 0".
std::string readable_line(const TraceRecord& record);

// A game time as it appears in a trace: rounded to microseconds.
double trace_time(double seconds);
// A JSON value with every single-precision number in its shortest form and every string
// scrubbed of secrets, then passed through `fix_text` when given.
nlohmann::ordered_json clean_value(const nlohmann::ordered_json& value,
                                   const std::function<std::string(std::string)>& fix_text = nullptr);

}  // namespace ff::app
