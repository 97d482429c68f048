// The diagnostic log: one process-wide log of lines, each with a level and a module tag
// ("store", "scene", "analytics"...), handed to every registered sink.
//
// Secrets. Keys and tokens must never reach a log, a trace or a terminal. Whoever loads a
// secret registers it with add_secret(); from then on every line (tag and text) is scrubbed of
// it before any sink sees it, so a secret cannot leak even through a careless format call.
// Writers that bypass the log (the trace, the event log) pass their text through redact().
//
// Pitfalls:
//  - Scrubbing only covers secrets registered before the line is written: register a secret
//    as soon as it is read, before anything can print it.
//  - A sink may itself log; such a nested line is delivered after the current line has
//    reached every sink (never recursively, never lost).
//  - The stderr sink is on by default; tests and the headless runner turn it off and add
//    their own sink.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ff {

enum class LogLevel { Debug = 0, Info = 1, Warn = 2, Error = 3 };

// "debug", "info", "warn", "error".
std::string_view to_string(LogLevel level);
// Accepts the names above (and "warning"), case-insensitively; nullopt otherwise.
std::optional<LogLevel> parse_log_level(std::string_view name);

// Receives every line at or above the minimum level, already scrubbed of secrets.
using LogSink = std::function<void(LogLevel level, std::string_view tag, std::string_view text)>;
using SinkId = std::uint64_t;  // 0 is never a valid id

class Log {
 public:
  Log();
  ~Log();
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  void write(LogLevel level, std::string_view tag, std::string_view text);
  void debug(std::string_view tag, std::string_view text) { write(LogLevel::Debug, tag, text); }
  void info(std::string_view tag, std::string_view text) { write(LogLevel::Info, tag, text); }
  void warn(std::string_view tag, std::string_view text) { write(LogLevel::Warn, tag, text); }
  void error(std::string_view tag, std::string_view text) { write(LogLevel::Error, tag, text); }

  SinkId add_sink(LogSink sink);
  // Unknown or already removed ids are ignored. Safe to call from inside a sink.
  void remove_sink(SinkId id);

  // Lines below this level are dropped before any sink sees them. Default: Info.
  void set_min_level(LogLevel level);
  LogLevel min_level() const;
  bool enabled(LogLevel level) const { return level >= min_level(); }

  // The built-in sink that prints "[level] tag: text" to stderr. Default: on.
  void set_stderr_enabled(bool on);
  bool stderr_enabled() const;

  // Registers a value to scrub from every line. Empty values are ignored.
  void add_secret(std::string_view value);
  // Returns text with every registered secret replaced by "***".
  std::string redact(std::string_view text) const;
  // Forgets all secrets; only for tests that build their own registry.
  void clear_secrets();

 private:
  struct State;
  State* state_;  // owned; never null
};

// The one process-wide log.
Log& log();

// Shorthand for log().redact(text): scrub secrets from text written outside the log.
std::string redact(std::string_view text);

}  // namespace ff
