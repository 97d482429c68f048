// Captures the process-wide log for one test: every line at or above the given level is kept,
// and the stderr sink is silenced; both are restored when the capture ends.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/services/log.h"

namespace ff::test {

struct LogLine {
  LogLevel level;
  std::string tag;
  std::string text;
};

class LogCapture {
 public:
  explicit LogCapture(LogLevel min_level = LogLevel::Debug)
      : old_level_(log().min_level()), old_stderr_(log().stderr_enabled()) {
    log().set_min_level(min_level);
    log().set_stderr_enabled(false);
    id_ = log().add_sink([this](LogLevel level, std::string_view tag, std::string_view text) {
      lines_.push_back({level, std::string(tag), std::string(text)});
    });
  }
  ~LogCapture() {
    log().remove_sink(id_);
    log().set_min_level(old_level_);
    log().set_stderr_enabled(old_stderr_);
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<LogLine>& lines() const { return lines_; }
  void clear() { lines_.clear(); }

  // Whether some line at `level` has `part` in its text.
  bool has(LogLevel level, std::string_view part) const {
    for (const auto& l : lines_)
      if (l.level == level && l.text.find(part) != std::string::npos) return true;
    return false;
  }
  // Every line as "[level] tag: text\n", the way the stderr sink prints it.
  std::string all_text() const {
    std::string out;
    for (const auto& l : lines_)
      out += "[" + std::string(to_string(l.level)) + "] " + l.tag + ": " + l.text + "\n";
    return out;
  }

 private:
  std::vector<LogLine> lines_;
  SinkId id_ = 0;
  LogLevel old_level_;
  bool old_stderr_;
};

}  // namespace ff::test
