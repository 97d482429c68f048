/*
 * Scrubs each log line of registered secrets, then delivers it to stderr and to the registered
 * sinks. A line below the minimum level is dropped first; the rest go through a queue owned by the
 * writing thread, so a line logged from inside a sink waits its turn. One lock serialises delivery
 * between threads, while a second guards the sink and secret lists and is released before a sink
 * runs. That separation lets a sink log or change the sink list without deadlock.
 */
#include "platform/services/log.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace ff {

namespace {

constexpr std::string_view kMask = "***";

// Owns its strings, because a queued line can outlive the views passed to write().
struct PendingLine {
  LogLevel level;
  std::string tag;
  std::string text;
};

// Lines written by a sink while this thread is delivering another line.
thread_local bool t_delivering = false;
// Each thread has its own queue, so it needs no lock.
thread_local std::deque<PendingLine> t_pending;

void print_to_stderr(LogLevel level, std::string_view tag, std::string_view text) {
  std::string line;
  // Brackets, separators, newline and a five-letter level take 1 + 5 + 2 + 2 + 1 = 11 bytes, so
  // the usual line fits without growing.
  line.reserve(tag.size() + text.size() + 12);
  line += '[';
  line += to_string(level);
  line += "] ";
  line += tag;
  line += ": ";
  line += text;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace

struct Log::State {
  struct Entry {
    SinkId id;
    // Shared so that a delivery in progress keeps its own reference: a sink that removes itself is
    // not destroyed while it runs.
    std::shared_ptr<LogSink> sink;
  };

  mutable std::mutex mutex;  // guards sinks, secrets, next_id
  std::vector<Entry> sinks;
  std::vector<std::string> secrets;
  SinkId next_id = 1;
  // Atomic so that enabled() can reject a line without taking a lock.
  std::atomic<int> min_level{static_cast<int>(LogLevel::Info)};
  std::atomic<bool> to_stderr{true};
  // Serialises delivery so lines from different threads never interleave inside a sink.
  std::recursive_mutex delivery;
};

Log::Log() : state_(new State) {}
Log::~Log() { delete state_; }

std::string_view to_string(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warn: return "warn";
    case LogLevel::Error: return "error";
  }
  return "unknown";
}

std::optional<LogLevel> parse_log_level(std::string_view name) {
  std::string lower(name);
  // The unsigned char parameter matters: std::tolower is undefined for negative values other than
  // EOF, which a plain char can hold for non-ASCII bytes.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower == "debug") return LogLevel::Debug;
  if (lower == "info") return LogLevel::Info;
  if (lower == "warn" || lower == "warning") return LogLevel::Warn;
  if (lower == "error") return LogLevel::Error;
  return std::nullopt;
}

void Log::write(LogLevel level, std::string_view tag, std::string_view text) {
  if (!enabled(level)) return;
  // Scrubbing happens before queueing, so a nested line is masked with the secrets known when it
  // was written, not when it is delivered.
  PendingLine line{level, redact(tag), redact(text)};
  // A nested write only queues and returns; the loop of the outer write on this thread delivers
  // the line.
  if (t_delivering) {
    t_pending.push_back(std::move(line));
    return;
  }

  std::lock_guard delivery(state_->delivery);
  t_delivering = true;
  t_pending.push_back(std::move(line));
  while (!t_pending.empty()) {
    PendingLine current = std::move(t_pending.front());
    t_pending.pop_front();
    // The sink list is copied for each line, so a sink added or removed during delivery changes
    // the set from the next line on.
    std::vector<std::shared_ptr<LogSink>> sinks;
    {
      std::lock_guard lock(state_->mutex);
      sinks.reserve(state_->sinks.size());
      for (const auto& e : state_->sinks) sinks.push_back(e.sink);
    }
    if (state_->to_stderr.load()) print_to_stderr(current.level, current.tag, current.text);
    for (const auto& sink : sinks) {
      try {
        (*sink)(current.level, current.tag, current.text);
      } catch (...) {
        // A broken sink must not take the caller down or starve the other sinks.
      }
    }
  }
  t_delivering = false;
}

SinkId Log::add_sink(LogSink sink) {
  std::lock_guard lock(state_->mutex);
  // Ids count up from 1 and are not reused after removal, so an old id cannot remove a newer sink.
  SinkId id = state_->next_id++;
  state_->sinks.push_back({id, std::make_shared<LogSink>(std::move(sink))});
  return id;
}

void Log::remove_sink(SinkId id) {
  std::lock_guard lock(state_->mutex);
  auto& s = state_->sinks;
  s.erase(std::remove_if(s.begin(), s.end(), [id](const auto& e) { return e.id == id; }), s.end());
}

void Log::set_min_level(LogLevel level) { state_->min_level.store(static_cast<int>(level)); }
LogLevel Log::min_level() const { return static_cast<LogLevel>(state_->min_level.load()); }

void Log::set_stderr_enabled(bool on) { state_->to_stderr.store(on); }
bool Log::stderr_enabled() const { return state_->to_stderr.load(); }

void Log::add_secret(std::string_view value) {
  if (value.empty()) return;
  std::lock_guard lock(state_->mutex);
  auto& s = state_->secrets;
  // The same key may be registered repeatedly, for example at each initialisation; keeping one
  // copy avoids needless searches in redact().
  if (std::find(s.begin(), s.end(), value) != s.end()) return;
  s.emplace_back(value);
}

void Log::clear_secrets() {
  std::lock_guard lock(state_->mutex);
  state_->secrets.clear();
}

std::string Log::redact(std::string_view text) const {
  std::lock_guard lock(state_->mutex);
  const auto& secrets = state_->secrets;
  if (secrets.empty()) return std::string(text);
  // Mark every byte covered by any occurrence of any secret, then mask each covered run. Unlike
  // replacing secrets one after another, this also hides overlapping secrets completely.
  std::vector<bool> covered(text.size(), false);
  bool any = false;
  for (const auto& s : secrets) {
    // Moving on by one byte rather than the secret's length finds occurrences that overlap
    // themselves: "aba" in "ababa" matches at 0 and 2, and all five bytes are covered.
    for (size_t at = text.find(s); at != std::string_view::npos; at = text.find(s, at + 1)) {
      std::fill(covered.begin() + static_cast<std::ptrdiff_t>(at),
                covered.begin() + static_cast<std::ptrdiff_t>(at + s.size()), true);
      any = true;
    }
  }
  if (!any) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (!covered[i]) {
      out += text[i++];
      continue;
    }
    // One mask stands for a whole run whatever its length. With secrets "abc" and "cde", "xabcdey"
    // becomes "x***y"; adjoining secrets likewise share a single mask.
    out += kMask;
    while (i < text.size() && covered[i]) ++i;
  }
  return out;
}

// Initialisation of a function-local static is thread-safe, so threads making the first call
// together get the same log.
Log& log() {
  // Never destroyed: objects torn down at exit may still log.
  static Log* instance = new Log;
  return *instance;
}

std::string redact(std::string_view text) { return log().redact(text); }

}  // namespace ff
