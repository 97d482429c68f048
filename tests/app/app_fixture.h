// A small content folder for host tests, with a probe component that reacts to input, writes
// the store and changes scenes, so runs have something to trace without the game's content.
//
//   ff::app::test::ProbeContent content;
//   ff::app::Host host(content.config());
//   content.install(host);           // registers Probe
//   host.open_scene("main");
#pragma once
#include <sstream>
#include <string>
#include "app/headless/host.h"
#include "app/headless/script.h"
#include "platform/core/engine.h"
#include "platform/core/reflection.h"
#include "platform/input/input.h"
#include "platform/store/int_store.h"
#include "tests/support/temp_dir.h"

namespace ff::app::test {

// Writes "Every" each frame (unchanged after the first), counts its "Press" routine into
// "Presses", opens the scene "second" on the second press, and adds 1 to `value` whenever
// space goes down.
class Probe final : public Component {
 public:
  FF_COMPONENT(Probe)
  static void describe(TypeBuilder<Probe>& t) {
    t.field("value", &Probe::value);
    t.state("presses", &Probe::presses);
    t.routine("Press", &Probe::Press);
  }
  int32_t value = 3;
  int32_t presses = 0;

  void on_frame() override {
    engine().store().write("Every", 7);
    if (engine().service<Input>().snapshot().key_down("space")) ++value;
  }
  void Press() {
    engine().store().write("Presses", ++presses);
    if (presses == 2) engine().open_scene("second");
  }
};

class ProbeContent {
 public:
  ProbeContent() {
    dir.write("scenes.json", R"({"scenes": [
      {"build_index": 0, "names": ["main"], "file": "scenes/main.json"},
      {"build_index": 1, "names": ["second"], "file": "scenes/second.json"}]})");
    dir.write("scenes/main.json", R"({"objects": [
      {"name": "Probe", "keep_across_scenes": true, "components": [{"type": "Probe"}]},
      {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10], "components": [{"type": "Camera"}]},
      {"name": "Target", "position": [0, 0, 0]},
      {"name": "Behind", "position": [0, 0, -20]},
      {"name": "Hidden", "active": false},
      {"name": "Canvas",
       "components": [{"type": "UIRect", "anchor_min": [0, 0], "anchor_max": [1, 1],
                       "offset_min": [0, 0], "offset_max": [0, 0]}],
       "children": [{"name": "Button", "components": [
          {"type": "UIRect", "anchor_min": [0.25, 0.25], "anchor_max": [0.25, 0.25],
           "offset_min": [-40, -20], "offset_max": [40, 20]},
          {"type": "UIButton", "actions": [{"target": "Probe", "component": "Probe", "routine": "Press"}]}]}]}
    ]})");
    dir.write("scenes/second.json", R"({"objects": [{"name": "Second"}]})");
  }

  HostConfig config() const {
    HostConfig c;
    c.content_dir = dir.path();
    c.settings_file = std::filesystem::path(FF_SOURCE_DIR) / "content/settings.toml";
    return c;
  }
  static void install(Host& host) { host.engine().registry().add<Probe>(); }

  ff::test::TempDir dir;
};

// A whole run's trace as text.
inline std::string traced_run(const HostConfig& config, const std::string& script_text, uint64_t frames,
                              const std::vector<std::string>& watches = {}) {
  std::ostringstream out;
  Host host(config);
  ProbeContent::install(host);
  host.trace().add_listener(jsonl_writer(out));
  for (const auto& w : watches) host.add_watch(w);
  host.set_script(parse_script(script_text, "test.jsonl"));
  host.open_scene("main");
  host.run_frames(frames);
  host.finish();
  return out.str();
}

}  // namespace ff::app::test
