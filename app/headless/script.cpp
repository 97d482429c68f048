/*
 * Turns JSON-lines text into ScriptRecords in two stages. StrictBuilder receives the JSON
 * library's parse events for one line and builds a value tree, stopping at the first structural
 * fault. RecordReader then checks the tree's fields and converts them to typed values. The builder
 * only stores its message and returns false, while the reader throws ScriptError;
 * parse_script_line joins the two by passing the builder's message to the reader. load_script
 * hands a file's text to parse_script, which numbers the lines and collects the records.
 */
#include "app/headless/script.h"

#include <cctype>
#include <cfloat>
#include <cmath>
#include <fstream>
#include <sstream>
#include <nlohmann/json.hpp>
#include "platform/input/key_names.h"

namespace ff::app {

namespace {

using Json = nlohmann::ordered_json;  // keeps a record's events in the order written

// A record is at most an object of objects; anything deeper is a mistake or an attack.
constexpr size_t kMaxDepth = 3;
constexpr int kMaxTouchId = 15;
constexpr int kMaxMouseButton = 2;

std::string json_quote(const std::string& s) {
  return Json(s).dump(-1, ' ', true, Json::error_handler_t::replace);
}

// Builds the value of one line, refusing repeated keys, non-finite numbers and deep nesting,
// which the ordinary parser would accept silently.
class StrictBuilder final : public nlohmann::json_sax<Json> {
 public:
  explicit StrictBuilder(std::string_view line) : line_(line) {}
  Json root;
  // Empty until something is refused, then holds the first reason; fail() does not overwrite it.
  std::string error;

  bool null() override { return add(Json(nullptr)); }
  bool boolean(bool v) override { return add(Json(v)); }
  bool number_integer(number_integer_t v) override { return add(Json(v)); }
  bool number_unsigned(number_unsigned_t v) override { return add(Json(v)); }
  bool number_float(number_float_t v, const string_t& text) override {
    if (!std::isfinite(v)) return fail("the number " + text + " is not finite");
    return add(Json(v));
  }
  bool string(string_t& v) override { return add(Json(std::move(v))); }
  bool binary(binary_t&) override { return fail("binary values are not allowed"); }
  bool start_object(std::size_t) override { return open(Json::object()); }
  bool key(string_t& k) override {
    // Keys arrive only inside an open object, so the stack is not empty here. The key waits in
    // key_ until its value comes, and a nested object is placed under it before its own keys
    // overwrite it.
    if (stack_.back()->contains(k)) return fail("field " + json_quote(k) + " is given twice");
    key_ = std::move(k);
    return true;
  }
  bool end_object() override { stack_.pop_back(); return true; }
  bool start_array(std::size_t) override { return open(Json::array()); }
  bool end_array() override { stack_.pop_back(); return true; }
  bool parse_error(std::size_t position, const std::string& last_token,
                   const nlohmann::detail::exception& ex) override {
    if (!error.empty()) return false;
    // The library's id for a number too large for a double, such as 1e999.
    if (ex.id == 406) return fail("the number " + last_token + " is out of range");
    if (names_non_number(position, last_token)) return fail("NaN and infinite numbers are not allowed");
    // "[json.exception.parse_error.101] parse error at line 1, column 4: syntax error ..."
    std::string what = ex.what();
    // The library counts lines within this one record, so its text is cut to start at "column";
    // the script's real line number is added when the reader throws.
    size_t at = what.find("column ");
    return fail("not valid JSON at " + (at == std::string::npos ? what : what.substr(at)));
  }

 private:
  std::string_view line_;
  // The containers still open, outermost first, as pointers into the tree under root. Adding to a
  // container may move its elements, but only the innermost one ever grows, so the pointers to the
  // outer ones stay valid.
  std::vector<Json*> stack_;
  std::string key_;

  // The tokenizer stops one letter into NaN or -Infinity; look at the text it stopped in.
  bool names_non_number(std::size_t position, const std::string& last_token) const {
    size_t tail = last_token.find_last_of(" \t:,[{");
    size_t length = last_token.size() - (tail == std::string::npos ? 0 : tail + 1);
    if (position < length || position > line_.size()) return false;
    std::string word;
    // Nine characters are enough for "-Infinity", the longest spelling looked for.
    for (char c : line_.substr(position - length, 9))
      word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!word.empty() && (word[0] == '-' || word[0] == '+')) word.erase(0, 1);
    return word.starts_with("nan") || word.starts_with("inf");
  }
  bool fail(std::string message) {
    if (error.empty()) error = std::move(message);
    return false;
  }
  // Attaches a value to the innermost open container, or makes it the root, and returns its
  // address inside the tree so that open() can push it.
  Json* place(Json v) {
    if (stack_.empty()) {
      root = std::move(v);
      return &root;
    }
    Json& parent = *stack_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(v));
      return &parent.back();
    }
    return &(parent[key_] = std::move(v));
  }
  bool add(Json v) {
    place(std::move(v));
    return true;
  }
  bool open(Json v) {
    // The root counts as one level: {"a": [[ has three containers open, and one more bracket is
    // refused.
    if (stack_.size() >= kMaxDepth) return fail("the record is nested too deeply");
    stack_.push_back(place(std::move(v)));
    return true;
  }
};

// Reads one record's fields; every failure names the field it is about.
class RecordReader {
 public:
  RecordReader(const std::string& source, int line) : source_(source), line_(line) {}

  [[noreturn]] void fail(const std::string& message) const { throw ScriptError(source_, line_, message); }

  double number(const Json& v, const std::string& what) const {
    if (!v.is_number()) fail(what + " must be a number, not " + describe(v));
    double d = v.get<double>();
    if (!std::isfinite(d)) fail(what + " is not a finite number");
    return d;
  }
  float single(const Json& v, const std::string& what) const {
    double d = number(v, what);
    // Tested while still a double, because converting a value outside float's range is undefined
    // behaviour; 1e39 stops here.
    if (std::fabs(d) > FLT_MAX) fail(what + " is too large");
    return static_cast<float>(d);
  }
  // A whole number in [lo, hi]; 10.0 counts as whole.
  uint64_t whole(const Json& v, const std::string& what, uint64_t lo, uint64_t hi) const {
    // The library stores non-negative integer literals as unsigned, so they are compared exactly,
    // without passing through double.
    if (v.is_number_unsigned()) {
      uint64_t u = v.get<uint64_t>();
      if (u < lo || u > hi) out_of_range(what, lo, hi);
      return u;
    }
    if (v.is_number_integer()) out_of_range(what, lo, hi);  // negative
    double d = number(v, what);
    if (d != std::floor(d)) fail(what + " must be a whole number, not " + v.dump());
    // The bounds are compared as doubles, which is exact for the limits used here, the largest
    // being 2^53. A bigger limit could be rounded and let a value just above it through.
    if (d < static_cast<double>(lo) || d > static_cast<double>(hi)) out_of_range(what, lo, hi);
    return static_cast<uint64_t>(d);
  }
  // The reference points into the parsed record, so it is valid only while that record lives.
  const std::string& text(const Json& v, const std::string& what) const {
    if (!v.is_string()) fail(what + " must be a string, not " + describe(v));
    if (v.get_ref<const std::string&>().empty()) fail(what + " must not be empty");
    return v.get_ref<const std::string&>();
  }
  const Json& object(const Json& v, const std::string& what) const {
    if (!v.is_object()) fail(what + " must be an object, not " + describe(v));
    if (v.empty()) fail(what + " names nothing");
    return v;
  }
  // One of `names`, returned as its index.
  size_t choice(const Json& v, const std::string& what, const std::vector<std::string>& names) const {
    std::string list;
    // Joins the names as a sentence would: three phases become "down", "move" or "up".
    for (size_t i = 0; i < names.size(); ++i)
      list += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + json_quote(names[i]);
    if (v.is_string())
      for (size_t i = 0; i < names.size(); ++i)
        if (v.get_ref<const std::string&>() == names[i]) return i;
    fail(what + " must be " + list + ", not " + v.dump(-1, ' ', true, Json::error_handler_t::replace));
  }
  // Fails on a field of `obj` outside `allowed`; `where` is "" for the record itself.
  void only(const Json& obj, std::initializer_list<const char*> allowed, const std::string& where) const {
    for (const auto& [k, v] : obj.items()) {
      bool known = false;
      for (const char* a : allowed) known = known || k == a;
      if (!known) fail("unknown field " + json_quote(k) + (where.empty() ? "" : " in " + json_quote(where)));
    }
  }
  const Json& need(const Json& obj, const char* field, const std::string& where) const {
    auto it = obj.find(field);
    if (it == obj.end()) fail(json_quote(where) + " needs " + json_quote(field));
    return *it;
  }

 private:
  // A reference, not a copy: the source string must outlive the reader.
  const std::string& source_;
  int line_;

  static std::string describe(const Json& v) {
    if (v.is_string()) return "a string";
    if (v.is_object()) return "an object";
    if (v.is_array()) return "a list";
    if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
    if (v.is_null()) return "null";
    return v.dump();
  }
  [[noreturn]] void out_of_range(const std::string& what, uint64_t lo, uint64_t hi) const {
    fail(what + " must be a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
  }
};

// The order matters: read_named_presses takes index 0 as pressed.
const std::vector<std::string> kDownUp = {"down", "up"};

// Takes the whole record, not just the "pointer" value, because x and y sit beside that field.
ScriptEvent read_pointer(const RecordReader& r, const Json& rec) {
  static const std::vector<std::string> phases = {"down", "move", "up"};
  PointerEvent e;
  // The index is cast straight to the enum, so `phases` must list its names in the order of
  // PointerEvent::Phase.
  e.phase = static_cast<PointerEvent::Phase>(r.choice(rec["pointer"], "\"pointer\"", phases));
  e.position = {r.single(r.need(rec, "x", "pointer"), "\"x\""), r.single(r.need(rec, "y", "pointer"), "\"y\"")};
  return e;
}

ScriptEvent read_mouse(const RecordReader& r, const Json& v) {
  r.object(v, "\"mouse\"");
  r.only(v, {"button", "down", "up"}, "mouse");
  MouseButtonEvent e;
  e.button = static_cast<int>(r.whole(r.need(v, "button", "mouse"), "\"mouse.button\"", 0, kMaxMouseButton));
  bool has_down = v.contains("down"), has_up = v.contains("up");
  // Equal flags mean that both fields are present or both are missing.
  if (has_down == has_up) r.fail("\"mouse\" needs exactly one of \"down\": true and \"up\": true");
  const Json& flag = v[has_down ? "down" : "up"];
  // {"down": false} is refused rather than read as a release, so each action has one spelling.
  if (flag != Json(true)) r.fail(std::string("\"mouse.") + (has_down ? "down" : "up") + "\" must be true");
  e.down = has_down;
  return e;
}

// One value of an enum, named by the name function the enum's module gives.
template <class E>
E choose(const RecordReader& r, const Json& v, const std::string& what, std::initializer_list<E> values,
         const char* (*name_of)(E)) {
  std::vector<std::string> names;
  for (E e : values) names.push_back(name_of(e));
  // Names are built in the order of `values`, so the index of the matching name also finds the
  // value.
  return *(values.begin() + r.choice(v, what, names));
}

ScriptEvent read_touch(const RecordReader& r, const Json& v) {
  r.object(v, "\"touch\"");
  r.only(v, {"id", "phase", "x", "y"}, "touch");
  TouchEvent e;
  e.id = static_cast<int>(r.whole(r.need(v, "id", "touch"), "\"touch.id\"", 0, kMaxTouchId));
  e.phase = choose(r, r.need(v, "phase", "touch"), "\"touch.phase\"",
                   {TouchPhase::Began, TouchPhase::Moved, TouchPhase::Stationary, TouchPhase::Ended, TouchPhase::Canceled},
                   touch_phase_name);
  e.position = {r.single(r.need(v, "x", "touch"), "\"touch.x\""), r.single(r.need(v, "y", "touch"), "\"touch.y\"")};
  return e;
}

// Event is built from a name and a pressed flag, in that order. One object may name several
// presses, and each becomes its own event in the order written.
template <class Event>
void read_named_presses(const RecordReader& r, const Json& v, const std::string& kind, std::vector<ScriptEvent>& out) {
  r.object(v, json_quote(kind));
  for (const auto& [name, state] : v.items()) {
    if (name.empty()) r.fail(json_quote(kind) + " names an empty " + kind);
    if (kind == "key" && key_index(name) < 0) r.fail("unknown key " + json_quote(name) + " (key names are lower case: \"space\", \"a\", \"left ctrl\")");
    out.push_back(Event{name, r.choice(state, json_quote(kind + "." + name), kDownUp) == 0});
  }
}

}  // namespace

ScriptError::ScriptError(const std::string& source, int line, const std::string& message)
    : std::runtime_error(source + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + message),
      source_(source),
      line_(line),
      message_(message) {}

std::optional<ScriptRecord> parse_script_line(std::string_view line, const std::string& source, int line_number) {
  // Scripts are split at '\n' only and files are read in binary, so lines from a CRLF file still
  // end in '\r'.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  size_t first = line.find_first_not_of(" \t");
  if (first == std::string_view::npos || line[first] == '#') return std::nullopt;

  RecordReader r(source, line_number);
  StrictBuilder builder(line);
  bool ok = Json::sax_parse(line.begin(), line.end(), &builder);
  if (!ok || !builder.error.empty()) r.fail(builder.error.empty() ? "not valid JSON" : builder.error);
  const Json& rec = builder.root;
  if (!rec.is_object()) r.fail("a record must be a JSON object ({...})");

  // Keep this list in step with the branches below: a field allowed here but handled nowhere would
  // be accepted and ignored.
  r.only(rec, {"frame", "t", "dt", "pointer", "x", "y", "mouse", "touch", "axis", "button", "key",
               "platform", "press_object"}, "");
  ScriptRecord out;
  out.line = line_number;
  bool has_frame = rec.contains("frame"), has_time = rec.contains("t");
  if (has_frame == has_time) r.fail("a record needs exactly one of \"frame\" and \"t\"");
  if (has_frame) {
    // Frame numbers are the trace's: 1 is the first frame run, 0 the start-up before it.
    if (rec["frame"] == Json(0)) r.fail("\"frame\" counts from 1, the first frame run (frame 0 is the start-up)");
    // Up to 2^53 a double holds each whole number exactly, so a frame written as 10.0 converts
    // without loss.
    out.frame = r.whole(rec["frame"], "\"frame\"", 1, UINT64_C(1) << 53);
  }
  if (has_time) {
    double t = r.number(rec["t"], "\"t\"");
    if (t < 0) r.fail("\"t\" must not be negative");
    out.time = t;
  }
  if (!rec.contains("pointer") && (rec.contains("x") || rec.contains("y")))
    r.fail("\"x\" and \"y\" belong to a \"pointer\" event, and this record has none");

  // Events are appended in the order the fields were written, which the ordered JSON type
  // preserves. The fields frame, t, x and y match no branch because they are read elsewhere.
  for (const auto& [k, v] : rec.items()) {
    if (k == "dt") {
      float dt = r.single(v, "\"dt\"");
      // Checked after narrowing to float, so a value like 1e-50, which becomes 0, is refused too.
      if (!(dt > 0 && dt <= 1)) r.fail("\"dt\" must be more than 0 and at most 1 second");
      out.dt = dt;
    } else if (k == "pointer") {
      out.events.push_back(read_pointer(r, rec));
    } else if (k == "mouse") {
      out.events.push_back(read_mouse(r, v));
    } else if (k == "touch") {
      out.events.push_back(read_touch(r, v));
    } else if (k == "axis") {
      r.object(v, "\"axis\"");
      for (const auto& [name, value] : v.items()) {
        if (name != kAxisMouseX && name != kAxisMouseY)
          r.fail("unknown axis " + json_quote(name) + " (axes: \"Mouse X\", \"Mouse Y\")");
        out.events.push_back(AxisEvent{name, r.single(value, json_quote("axis." + name))});
      }
    } else if (k == "button") {
      read_named_presses<ButtonEvent>(r, v, "button", out.events);
    } else if (k == "key") {
      read_named_presses<KeyEvent>(r, v, "key", out.events);
    } else if (k == "platform") {
      out.events.push_back(PlatformEvent{choose(r, v, "\"platform\"",
                                                {Platform::Desktop, Platform::Android, Platform::IOS, Platform::WindowsPhone},
                                                platform_name)});
    } else if (k == "press_object") {
      out.events.push_back(PressObjectEvent{r.text(v, "\"press_object\"")});
    }
  }
  // A bare {"frame": 3} is refused, while one that only changes "dt" is a complete record.
  if (out.events.empty() && !out.dt) r.fail("the record has no event and no \"dt\"");
  return out;
}

Script parse_script(std::string_view text, std::string source) {
  Script script;
  script.source = std::move(source);
  int line_number = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    // With no newline left, `end` is npos and substr takes the rest, so a last line without a
    // newline is still parsed.
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++line_number;
    if (auto rec = parse_script_line(line, script.source, line_number)) script.records.push_back(std::move(*rec));
  }
  return script;
}

Script load_script(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw ScriptError(file.string(), 0, "cannot open the script file");
  std::ostringstream text;
  // An empty file sets the fail bit on `text` but leaves its string empty, which parses to a
  // script with no records.
  text << in.rdbuf();
  if (in.bad()) throw ScriptError(file.string(), 0, "cannot read the script file");
  return parse_script(text.str(), file.string());
}

}  // namespace ff::app
