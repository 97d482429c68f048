/*
 * Writes a session as text, one JSON object per line, with lines starting with # for comments and
 * the replay command. The constructor writes the header, frame() passes each input event to
 * event(), and end() closes with the frame count. The last written delta is kept in dt_, so
 * frame() records only changes.
 */
#include "app/desktop/session_recorder.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

namespace ff::desktop {

namespace {

// Shortest text that reads back as the same float.
std::string number(float v) {
  // At nine digits the longest float, such as -1.17549435e-38, takes 15 characters.
  char text[32];
  // Nine significant digits identify any finite float, so the loop ends with a faithful text at
  // the latest there. 0.5 passes at six digits; 1/60 needs eight and becomes 0.016666668.
  for (int digits = 6; digits <= 9; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(v));
    if (std::strtof(text, nullptr) == v) break;
  }
  return text;
}

std::string quoted(const std::string& s) { return nlohmann::json(s).dump(); }

// A word the shell reads back as itself: quoted when it holds anything but plain characters.
std::string shell_word(const std::string& s) {
  // Takes unsigned char because std::isalnum is undefined for negative values, which bytes of
  // non-ASCII text can be.
  const bool plain = std::all_of(s.begin(), s.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '_' || c == '-' || c == '=' || c == '.';
  });
  if (plain) return s;
  std::string out = "'";
  // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
  // quote and opens it again: it's becomes 'it'\''s'.
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

// dt_ starts at the delta given in the header's --dt, so a first frame with the same delta writes
// no record.
SessionRecorder::SessionRecorder(std::ostream& out, const RecordingStart& start) : out_(out), dt_(start.dt) {
  out_ << "# recorded by forgefire play; replay with:\n# forgefire run --store :memory: --seed " << start.seed
       << " --platform " << platform_name(start.platform) << " --screen " << start.screen_width << "x"
       << start.screen_height << (start.scene.empty() ? "" : " --scene " + start.scene)
       << " --dt " << number(start.dt);
  for (const auto& [key, value] : start.store_values) out_ << " --set " << shell_word(key + "=" + std::to_string(value));
  out_ << " --script FILE\n";
  if (start.platform != Platform::Desktop)
    out_ << "{\"frame\": 1, \"platform\": " << quoted(platform_name(start.platform)) << "}\n";
}

void SessionRecorder::end(uint64_t frames) {
  out_ << "# the session ran " << frames << " frames: replay with --frames " << frames << "\n";
  out_.flush();
}

// text must be a single line: anything after a line break would lose the leading # and stand in
// the script as a line of its own.
void SessionRecorder::note(uint64_t frame, const std::string& text) {
  out_ << "# frame " << frame << ": " << text << "\n";
  out_.flush();
}

void SessionRecorder::frame(uint64_t frame, float dt, const std::vector<InputEvent>& events) {
  // The comparison is exact, so even a tiny change is recorded, and the new delta is written ahead
  // of the frame's events.
  if (dt != dt_) {
    out_ << "{\"frame\": " << frame << ", \"dt\": " << number(dt) << "}\n";
    dt_ = dt;
  }
  for (const InputEvent& e : events) event(frame, e);
  // Flushing here keeps the input on record if the session dies later. A lone delta change waits
  // in the stream until the next flush.
  if (!events.empty()) out_.flush();
}

void SessionRecorder::event(uint64_t frame, const InputEvent& e) {
  const std::string at = "{\"frame\": " + std::to_string(frame) + ", ";
  const std::string xy = "\"x\": " + number(e.position.x) + ", \"y\": " + number(e.position.y);
  switch (e.kind) {
    case InputEvent::Kind::MouseMove:
      out_ << at << "\"pointer\": \"move\", " << xy << "}\n";
      break;
    // The record carries no position; for the mouse, only move records do.
    case InputEvent::Kind::MouseButton:
      out_ << at << "\"mouse\": {\"button\": " << e.id << ", " << (e.down ? "\"down\"" : "\"up\"") << ": true}}\n";
      break;
    case InputEvent::Kind::Touch:
      out_ << at << "\"touch\": {\"id\": " << e.id << ", \"phase\": \"" << touch_phase_name(e.phase) << "\", " << xy
           << "}}\n";
      break;
    case InputEvent::Kind::Key:
      out_ << at << "\"key\": {" << quoted(e.name) << ": " << (e.down ? "\"down\"" : "\"up\"") << "}}\n";
      break;
    case InputEvent::Kind::VirtualButton:
      out_ << at << "\"button\": {" << quoted(e.name) << ": " << (e.down ? "\"down\"" : "\"up\"") << "}}\n";
      break;
    case InputEvent::Kind::Axis:
      out_ << at << "\"axis\": {" << quoted(e.name) << ": " << number(e.value) << "}}\n";
      break;
    case InputEvent::Kind::ScreenSize:
      note(frame, "the window became " + std::to_string(e.width) + "x" + std::to_string(e.height) +
                      " pixels; a replay keeps its --screen size");
      break;
  }
}

}  // namespace ff::desktop
