/*
 * Turns what happens in a run into JSON records and hands them to listeners. Each reporting method
 * builds a small body and passes it to emit, which stamps it with the clock's frame and time,
 * cleans its strings and numbers, and calls the listeners in order. Store writes of an unchanged
 * value normally skip that path and collect in unchanged_ until end reports the totals. The clock,
 * listeners and substitutions affect only records emitted after they are set. jsonl_writer and
 * readable_line turn a finished record into text.
 */
#include "app/headless/trace.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include "platform/services/analytics.h"

namespace ff::app {

namespace {

// The indent of -1 keeps a record on one line, and invalid UTF-8 becomes the replacement
// character, since the default handler would throw on it.
std::string dump(const nlohmann::ordered_json& v) {
  return v.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

double trace_time(double seconds) {
  if (!std::isfinite(seconds)) return 0;
  return std::round(seconds * 1e6) / 1e6;
}

nlohmann::ordered_json clean_value(const nlohmann::ordered_json& value,
                                   const std::function<std::string(std::string)>& fix_text) {
  using J = nlohmann::ordered_json;
  // Secrets are scrubbed before fix_text runs, so a substitution cannot break up a secret that
  // redact would have recognised.
  auto text = [&](const std::string& s) { return fix_text ? fix_text(redact(s)) : redact(s); };
  switch (value.type()) {
    case J::value_t::string:
      return text(value.get_ref<const std::string&>());
    case J::value_t::number_float: {
      double d = value.get<double>();
      if (!std::isfinite(d)) return nullptr;  // JSON has no NaN; say "no value" instead
      float f = static_cast<float>(d);
      if (static_cast<double>(f) != d) return d;  // a double value: keep it as it is
      // Finds the shortest digits that read back as the same float and parses them as a double:
      // 0.1f arrives as 0.10000000149011612, prints as "0.1" and returns as 0.1. to_chars adds no
      // terminator, hence the string built up to its end pointer.
      char buf[32];
      auto res = std::to_chars(buf, buf + sizeof buf, f);
      return std::strtod(std::string(buf, res.ptr).c_str(), nullptr);
    }
    case J::value_t::array: {
      J out = J::array();
      for (const auto& e : value) out.push_back(clean_value(e, fix_text));
      return out;
    }
    case J::value_t::object: {
      J out = J::object();
      // Keys are cleaned like values; two keys that become equal leave one entry, holding the
      // later value.
      for (const auto& [k, v] : value.items()) out[text(k)] = clean_value(v, fix_text);
      return out;
    }
    default:
      return value;
  }
}

void Trace::emit(const char* kind, TraceRecord body) {
  if (listeners_.empty()) return;
  TraceRecord record = TraceRecord::object();
  Stamp stamp = clock_ ? clock_() : Stamp{};
  record["frame"] = stamp.frame;
  record["t"] = trace_time(stamp.time);
  record[kind] = clean_value(body, [this](std::string s) {
    for (const auto& [from, to] : substitutions_)
      for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
  });
  for (const auto& listener : listeners_) listener(record);
}

void Trace::add_substitution(std::string text, std::string stand_in) {
  // An empty text would match at every position and keep emit's replacement loop from ending.
  if (!text.empty()) substitutions_.emplace_back(std::move(text), std::move(stand_in));
}

void Trace::store_write(std::string_view key, int32_t value, bool changed) {
  if (!changed && !options_.all_store_writes) {
    auto it = unchanged_.find(key);
    if (it == unchanged_.end()) it = unchanged_.emplace(std::string(key), 0).first;
    ++it->second;
    return;
  }
  TraceRecord body = {{"key", std::string(key)}, {"value", value}};
  // Reached only with all_store_writes; such writes are not counted in unchanged_ as well.
  if (!changed) body["unchanged"] = true;
  emit("store", std::move(body));
}

void Trace::scene_loaded(int index, std::string_view name) {
  emit("scene", {{"index", index}, {"name", std::string(name)}});
}

void Trace::log_line(LogLevel level, std::string_view tag, std::string_view text) {
  emit("log", {{"level", std::string(to_string(level))}, {"tag", std::string(tag)}, {"text", std::string(text)}});
}

void Trace::progression(const ProgressionEvent& event) {
  // The event log's sequence number counts across runs, so it stays out of the trace.
  emit("event", {{"status", std::string(to_string(event.status))},
                 {"progression", event.progression},
                 {"score", event.score}});
}

void Trace::watch(const nlohmann::ordered_json& changed) {
  if (changed.empty()) return;
  emit("watch", changed);
}

void Trace::error(std::string_view text) {
  emit("error", {{"text", std::string(text)}});
}

void Trace::end(uint64_t frames_run) {
  TraceRecord unchanged = TraceRecord::object();
  for (const auto& [key, count] : unchanged_) unchanged[key] = count;
  emit("end", {{"frames", frames_run}, {"unchanged_store_writes", std::move(unchanged)}});
}

// The stream is captured by reference and must outlive the listener.
Trace::Listener jsonl_writer(std::ostream& out) {
  return [&out](const TraceRecord& record) {
    out << dump(record) << '\n';
    out.flush();
  };
}

std::string readable_line(const TraceRecord& record) {
  std::string head = "frame " + std::to_string(record.value("frame", uint64_t{0})) + " (" +
                     dump(record.value("t", 0.0)) + " s): ";
  for (const auto& [kind, body] : record.items()) {
    if (kind == "frame" || kind == "t") continue;
    if (kind == "scene")
      return head + "scene " + std::to_string(body.value("index", -1)) + " \"" + body.value("name", "") + "\" loaded";
    if (kind == "event")
      return head + "event " + body.value("status", "") + " " + body.value("progression", "") + " score " +
             std::to_string(body.value("score", 0));
    if (kind == "store")
      return head + "store " + body.value("key", "") + " = " + std::to_string(body.value("value", 0));
    if (kind == "log")
      return head + "log [" + body.value("level", "") + "] " + body.value("tag", "") + ": " + body.value("text", "");
    if (kind == "error") return head + "error: " + body.value("text", "");
    if (kind == "end") {
      std::string line = head + "end after " + std::to_string(body.value("frames", uint64_t{0})) + " frames";
      auto unchanged = body.find("unchanged_store_writes");
      if (unchanged != body.end() && unchanged->is_object())
        for (auto it = unchanged->begin(); it != unchanged->end(); ++it)
          line += "; " + it.key() + " rewritten unchanged " + dump(it.value()) + " times";
      return line;
    }
    // Kinds without a layout of their own, such as watch, list their fields: "frame 401 (6.7 s):
    // watch Player:TopDownPlayer.health = 0.9".
    std::string line = head + kind;
    for (const auto& [name, value] : body.items()) line += " " + name + " = " + dump(value);
    return line;
  }
  return head;
}

}  // namespace ff::app
