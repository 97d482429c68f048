// Input scripts: what a person did, written down so a run can be repeated exactly. A script is
// JSON lines, one record per line; each record applies at a frame ({"frame": 10, ...}) or at a
// game time ({"t": 1.5, ...}) and carries one or more input events (README.md, "Scripts and
// traces", is the format's reference).
//
// The parser only checks the text; it knows nothing about the engine. Names that only a loaded
// scene can answer (the object of a press_object) are checked when the record applies.
//
// Pitfalls:
//  - The parser is fed untrusted text (bug reports, a fuzzer): it never crashes, rejects
//    NaN and infinities, nesting deeper than a record needs, unknown and repeated fields, and
//    names the line of every problem.
//  - Several records may apply at one frame; they apply in file order.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>
#include "platform/input/input_snapshot.h"
#include "platform/math/vec.h"

namespace ff::app {

// The primary mouse button as a pointer: "down" presses it at (x, y), "move" moves the mouse,
// "up" releases it at (x, y).
struct PointerEvent {
  enum class Phase { Down, Move, Up };
  Phase phase = Phase::Down;
  Vec2 position;
};

// A mouse button pressed or released where the mouse is.
struct MouseButtonEvent {
  int button = 0;  // 0 primary, 1 secondary, 2 middle
  bool down = true;
};

struct TouchEvent {
  int id = 0;
  TouchPhase phase = TouchPhase::Began;
  Vec2 position;
};

// Added to a named axis ("Mouse X", "Mouse Y") for the one frame the record applies at.
struct AxisEvent {
  std::string name;
  float value = 0;
};

// A named virtual button ("Fire1") or a key ("space", key_names.h) pressed or released; it
// stays held until released. Key names are checked by the parser; virtual buttons are defined
// at run time and checked when the record applies.
struct ButtonEvent {
  std::string name;
  bool down = true;
};
struct KeyEvent {
  std::string name;
  bool down = true;
};

// The platform the game runs as from this frame on ("desktop", "android", "ios", ...).
struct PlatformEvent {
  Platform platform = Platform::Desktop;
};

// Presses at the screen position of the object at `path` and releases on the next frame.
struct PressObjectEvent {
  std::string path;
};

using ScriptEvent = std::variant<PointerEvent, MouseButtonEvent, TouchEvent, AxisEvent, ButtonEvent,
                                 KeyEvent, PlatformEvent, PressObjectEvent>;

struct ScriptRecord {
  int line = 0;                  // 1-based line in the script file
  std::optional<uint64_t> frame; // exactly one of frame and time is set
  std::optional<double> time;    // game seconds; applies at the first frame starting at or after it
  std::optional<float> dt;       // frame delta from this frame on, seconds in (0, 1]
  std::vector<ScriptEvent> events;  // in the order the record names them
};

struct Script {
  std::string source;  // the file name used in messages
  std::vector<ScriptRecord> records;  // in file order
};

// A script problem; what() is "SOURCE:LINE: message".
class ScriptError : public std::runtime_error {
 public:
  ScriptError(const std::string& source, int line, const std::string& message);
  const std::string& source() const { return source_; }
  int line() const { return line_; }
  const std::string& message() const { return message_; }

 private:
  std::string source_;
  int line_;
  std::string message_;
};

// Parses a whole script. Blank lines and lines starting with '#' are skipped. Throws
// ScriptError at the first problem.
Script parse_script(std::string_view text, std::string source);

// Parses one line (without its newline); nullopt for a blank or comment line.
std::optional<ScriptRecord> parse_script_line(std::string_view line, const std::string& source, int line_number);

// Reads and parses a script file; an unreadable file is a ScriptError at line 0 naming it.
Script load_script(const std::filesystem::path& file);

}  // namespace ff::app
