// Hostile input through the two ways it reaches the game, the input script and the raw events a
// client pushes, and hostile values in the store: the whole game (boot, forge, arena) runs on
// with a sound result, and where input is refused or mended the message says so. Undefined
// behaviour in any of these paths is caught by the sanitizer build of this same test.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/headless/host.h"
#include "app/headless/script.h"
#include "platform/core/errors.h"
#include "platform/input/input.h"
#include "platform/store/int_store.h"

namespace ff::app {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr int32_t kMaxInt = std::numeric_limits<int32_t>::max();
constexpr int32_t kMinInt = std::numeric_limits<int32_t>::min();

// Pushes raw events before each frame, as the window client does with what the system sends.
class RawEvents final : public FrameDriver {
 public:
  explicit RawEvents(std::function<void(Input&, uint64_t frame)> push) : push_(std::move(push)) {}
  void before_frame(Host& host) override { push_(host.input(), host.next_frame()); }

 private:
  std::function<void(Input&, uint64_t)> push_;
};

struct Hostile {
  const char* name;
  std::vector<std::pair<std::string, int32_t>> store;
  std::string script;                                      // "" for none
  std::function<void(Input&, uint64_t frame)> raw;         // null for none
  const char* says;  // part of a warning or error the run must log ("" when none is due)
  Platform platform = Platform::Desktop;
};

// Every finger a script can name, down in one frame, then up in the next.
std::string many_touches_script() {
  std::string s;
  for (const char* phase : {"began", "ended"})
    for (int i = 0; i < 16; ++i)
      s += "{\"frame\": " + std::string(phase[0] == 'b' ? "70" : "71") + ", \"touch\": {\"id\": " + std::to_string(i) +
           ", \"phase\": \"" + phase + "\", \"x\": " + std::to_string(20 * i) + ", \"y\": 300}}\n";
  return s;
}

const Hostile kHostile[] = {
    {"NaN and infinite pointer positions", {}, "",
     [](Input& in, uint64_t f) {
       if (f != 70) return;
       in.push(InputEvent::mouse_move({kNaN, 10}));
       in.push(InputEvent::touch(0, TouchPhase::Began, {kInf, -kInf}));
       in.push(InputEvent::mouse_button(0, true));
     },
     "non-finite position was dropped"},
    {"NaN and infinite axis values", {}, "",
     [](Input& in, uint64_t f) {
       if (f == 70) in.push(InputEvent::axis("Mouse X", kNaN));
       if (f == 71) in.push(InputEvent::axis("Mouse Y", -kInf));
     },
     "non-finite value for axis"},
    {"positions far off screen", {},
     "{\"frame\": 70, \"pointer\": \"down\", \"x\": 1e30, \"y\": -1e30}\n"
     "{\"frame\": 71, \"pointer\": \"move\", \"x\": -3e38, \"y\": 3e38}\n"
     "{\"frame\": 72, \"pointer\": \"up\", \"x\": 1e9, \"y\": 0}\n",
     nullptr, "clamped"},
    {"hundreds of touches in one frame", {}, many_touches_script(),
     [](Input& in, uint64_t f) {
       if (f != 80) return;
       for (int i = 0; i < 600; ++i) in.push(InputEvent::touch(i, TouchPhase::Began, {270, 480}));
     },
     "touches at once", Platform::Android},
    {"unknown key and button names from a client", {}, "",
     [](Input& in, uint64_t f) {
       if (f != 70) return;
       in.push(InputEvent::key("hyperjump", true));
       in.push(InputEvent::virtual_button("Jump", true));
       in.push(InputEvent::mouse_button(7, true));
     },
     "hyperjump"},
    {"level at the 32-bit limit", {{"CurrentLevel", kMaxInt}, {"Cash", kMaxInt}}, "", nullptr, ""},
    {"negative level, cash and loop flag", {{"CurrentLevel", -1}, {"Cash", kMinInt}, {"Loop", -1}}, "", nullptr, ""},
    {"gun number below the range", {{"GunNum", -1}}, "", nullptr, "Gun number -1 has no entry"},
    {"gun number at the 32-bit limit", {{"GunNum", kMaxInt}}, "", nullptr, "Gun number 2147483647 has no entry"},
};

// Boot, then the forge opens on its own after a second; the arena is then opened directly so
// that it reads the stored gun number with the game core present.
TEST(HostileInput, GameRunsOnThroughBootForgeAndArena) {
  for (const Hostile& h : kHostile) {
    SCOPED_TRACE(h.name);
    HostConfig config;
    config.store_values = h.store;
    config.platform = h.platform;
    Host host(config);
    std::ostringstream trace;
    host.trace().add_listener(jsonl_writer(trace));
    if (!h.script.empty()) host.set_script(parse_script(h.script, "hostile.jsonl"));
    RawEvents raw(h.raw ? h.raw : [](Input&, uint64_t) {});
    host.add_driver(raw);
    try {
      host.open_scene("0");
      host.run_frames(120);
      host.open_scene("arena");
      host.run_frames(240);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "the run ended with: " << e.what();
    }
    host.finish();
    EXPECT_NE(trace.str().find(R"("name":"forge")"), std::string::npos);
    EXPECT_NE(trace.str().find(h.says), std::string::npos) << trace.str().substr(0, 3000);
    EXPECT_EQ(trace.str().find(R"("error":)"), std::string::npos) << trace.str().substr(0, 3000);
  }
}

// What the script refuses, with the file and line, before the run starts.
TEST(HostileInput, ScriptRefusesWhatCannotBePlayed) {
  const std::pair<const char*, const char*> refused[] = {
      {"{\"frame\": 1, \"dt\": 0}", "hostile.jsonl:1:"},
      {"{\"frame\": 1, \"dt\": 10}", "hostile.jsonl:1:"},
      {"{\"frame\": 1, \"pointer\": \"down\", \"x\": NaN, \"y\": 0}", "hostile.jsonl:1:"},
      {"{\"frame\": 1, \"axis\": {\"Mouse X\": Infinity}}", "hostile.jsonl:1:"},
      {"{\"frame\": 1, \"key\": {\"hyperjump\": \"down\"}}", "hyperjump"},
      {"{\"frame\": 1, \"touch\": {\"id\": 300, \"phase\": \"began\", \"x\": 1, \"y\": 1}}", "hostile.jsonl:1:"},
      {"{\"frame\": 1, \"mouse\": {\"button\": 9, \"down\": true}}", "hostile.jsonl:1:"},
  };
  for (const auto& [line, says] : refused) {
    SCOPED_TRACE(line);
    try {
      parse_script(line, "hostile.jsonl");
      ADD_FAILURE() << "accepted";
    } catch (const ScriptError& e) {
      EXPECT_NE(std::string(e.what()).find(says), std::string::npos) << e.what();
    }
  }
}

// A virtual button no one defined is refused when its record applies, naming the line; frame
// deltas outside (0, 1] are a contract error, never a frame of 0 or 10 seconds.
TEST(HostileInput, RunRefusesUnknownButtonsAndBadFrameDeltas) {
  Host host;
  host.set_script(parse_script("{\"frame\": 2, \"button\": {\"Jump\": \"down\"}}", "hostile.jsonl"));
  host.open_scene("0");
  host.run_frame();
  try {
    host.run_frame();
    ADD_FAILURE() << "the unknown button was accepted";
  } catch (const ScriptError& e) {
    EXPECT_NE(std::string(e.what()).find("hostile.jsonl:1: no virtual button \"Jump\""), std::string::npos) << e.what();
  }
  Host other;
  for (float dt : {0.0f, -1.0f, 10.0f, kNaN, kInf}) {
    SCOPED_TRACE(dt);
    EXPECT_THROW(other.set_frame_delta(dt), ContractError);
    EXPECT_EQ(other.frame_delta(), 1.0f / 60.0f);
  }
}

}  // namespace
}  // namespace ff::app
