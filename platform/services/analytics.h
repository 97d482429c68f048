// Analytics: our own stand-in for an analytics service. The game initialises it once with its
// keys and records progression events (a status, one progression name, an integer score).
//
// Nothing goes over the network. Every recorded event is appended as one JSON object per line
// to the event log, <data dir>/events.jsonl, and is durable when record_progression() returns
// (one write and one fdatasync per event: progression events come a few per level, so
// batching would buy nothing and could lose the last ones). Each event is also handed to the
// observer, which is how headless runs put analytics events in their trace.
//
//   {"seq":1,"status":"Start","status_code":1,"progression":"level001","score":0}
//
// `seq` counts on from the last event already in the file, so it is unique across runs.
//
// Pitfalls:
//  - An event recorded before initialise() succeeded is not sent: it is logged as a warning,
//    not written and not observed.
//  - The keys are registered as secrets; they never appear in the event log, the log or the
//    observer's data (the event does not carry them, and the line is scrubbed anyway).
//  - A torn last line left by a crash is kept as it is (it may help a post-mortem) and the
//    next event starts on a fresh line.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace ff {

class Settings;

enum class ProgressionStatus : std::int32_t { Start = 1, Complete = 2, Fail = 3 };

// "Start", "Complete", "Fail".
std::string_view to_string(ProgressionStatus status);

struct AnalyticsConfig {
  std::string game_key;
  std::string secret_key;
};

// [analytics] game_key and secret_key.
AnalyticsConfig analytics_config_from(const Settings& settings);

struct ProgressionEvent {
  std::uint64_t seq = 0;  // 1, 2, ... across the life of the event log
  ProgressionStatus status = ProgressionStatus::Start;
  std::string progression;
  std::int32_t score = 0;
};

// The event's JSON object, as written to the event log (the trace embeds the same object).
nlohmann::json to_json(const ProgressionEvent& event);

using AnalyticsObserver = std::function<void(const ProgressionEvent& event)>;

class Analytics {
 public:
  static constexpr const char* kEventLogName = "events.jsonl";

  // data_dir: where the event log lives; created on initialise if missing.
  explicit Analytics(std::filesystem::path data_dir);
  ~Analytics();
  Analytics(const Analytics&) = delete;
  Analytics& operator=(const Analytics&) = delete;

  // Checks the keys are non-empty and opens the event log. Returns false, with an error
  // logged, when a key is empty or the event log cannot be opened; records stay unsent.
  // Initialising again is allowed (a new analytics owner does so) and keeps the event log.
  bool initialise(const AnalyticsConfig& config);
  bool initialised() const { return fd_ >= 0; }

  // Records one event. Returns false when it was not sent: not initialised, an empty
  // progression name, or the event log could not be written (each logged).
  bool record_progression(ProgressionStatus status, std::string_view progression,
                          std::int32_t score);

  void set_observer(AnalyticsObserver observer) { observer_ = std::move(observer); }

  std::filesystem::path event_log_path() const { return data_dir_ / kEventLogName; }
  std::uint64_t last_seq() const { return seq_; }

 private:
  bool open_event_log();
  bool append_line(const std::string& line);

  std::filesystem::path data_dir_;
  int fd_ = -1;
  std::uint64_t seq_ = 0;
  bool need_newline_ = false;  // the file ends in a torn line
  AnalyticsObserver observer_;
};

}  // namespace ff
