// A small world for the progress and scene flow: one engine in strict mode (a throwing callback
// fails the test), an in-memory store, the analytics and attribution services, the default
// settings, and two empty placeholder scenes at build indices 1 and 2. It records every
// progression event, store write and scene load, in order.
//
// Every world has its own engine. The class-wide Instance references point at objects of that
// engine, so they test false again once the world is gone: no test sees another's game core.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <vector>
#include "core/attribution_start.h"
#include "core/event_manager.h"
#include "core/ga_core.h"
#include "core/game_core.h"
#include "core/register.h"
#include "core/scenes.h"
#include "platform/core/engine.h"
#include "platform/services/analytics.h"
#include "platform/services/attribution.h"
#include "platform/services/settings.h"
#include "platform/store/int_store.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace game::test {

// What reached the analytics service: status, progression name, score.
using Event = std::tuple<ff::ProgressionStatus, std::string, int32_t>;
using Write = std::pair<std::string, int32_t>;

inline Event start(std::string name, int32_t score) { return {ff::ProgressionStatus::Start, std::move(name), score}; }
inline Event complete(std::string name, int32_t score) { return {ff::ProgressionStatus::Complete, std::move(name), score}; }
inline Event fail(std::string name, int32_t score) { return {ff::ProgressionStatus::Fail, std::move(name), score}; }

struct WorldOptions {
  uint64_t seed = 1;
  std::string settings_overlay;  // TOML laid over the default settings
};
inline WorldOptions seeded(uint64_t seed) { return {seed, {}}; }
inline WorldOptions with_settings(std::string toml) { return {1, std::move(toml)}; }

class CoreWorld {
 public:
  static constexpr float kFrame = 1.0f / 60.0f;

  explicit CoreWorld(WorldOptions options = {})
      : settings_(ff::Settings::load_defaults_file(FF_SOURCE_DIR "/content/settings.toml")),
        analytics_(dir_.path() / "data"),
        engine_(engine_config(options.seed, dir_.path())) {
    if (!options.settings_overlay.empty()) settings_.overlay_string(options.settings_overlay, "test overlay");
    store_ = ff::IntStore::in_memory();
    store_->on_write = [this](std::string_view key, int32_t value, bool) { writes.emplace_back(std::string(key), value); };
    analytics_.set_observer([this](const ff::ProgressionEvent& e) { events.emplace_back(e.status, e.progression, e.score); });
    engine_.provide(*store_);
    engine_.provide(settings_);
    engine_.provide(analytics_);
    engine_.provide(attribution_);
    register_core_components(engine_.registry());

    const auto empty_scene = [this](const char* file) { return dir_.write(file, R"({"objects": []})"); };
    engine_.set_scene_catalog({{kForgeScene, {"forge"}, empty_scene("forge.json")},
                               {kArenaScene, {"arena"}, empty_scene("arena.json")}});
    engine_.on_scene_loaded = [this](int index, const std::string&) { scenes.push_back(index); };
  }

  ff::Engine& engine() { return engine_; }
  ff::IntStore& store() { return *store_; }
  ff::Attribution& attribution() { return attribution_; }
  ff::Analytics& analytics() { return analytics_; }
  const ff::test::LogCapture& log() const { return log_; }

  // Writes the store before anything runs; these writes are not recorded.
  void seed_store(std::initializer_list<Write> values) {
    for (const auto& [key, value] : values) store_->write(key, value);
    writes.clear();
  }

  // The boot object as the boot scene builds it: the game core with the relay and the
  // analytics core on its surviving object.
  ff::SceneObject& boot() {
    ff::SceneObject& o = engine_.create_object("GameCore");
    o.add_component<GameCore>();
    o.add_component<EventManager>();
    o.add_component<GACore>();
    return o;
  }

  // Boots and runs past the forge's opening; the launch's own records are cleared.
  GameCore& boot_into_forge() {
    boot();
    run_seconds(1.1);
    events.clear();
    scenes.clear();
    return *GameCore::Instance;
  }

  void frame() { engine_.step(kFrame); }
  void run_seconds(double seconds) {
    const double until = engine_.time() + seconds;
    while (engine_.time() < until) frame();
  }

  std::vector<Event> events;
  std::vector<Write> writes;
  std::vector<int> scenes;

 private:
  static ff::EngineConfig engine_config(uint64_t seed, const std::filesystem::path& content_dir) {
    ff::EngineConfig config;
    config.seed = seed;
    config.rethrow_errors = true;
    config.content_dir = content_dir;
    return config;
  }

  ff::test::LogCapture log_{ff::LogLevel::Warn};
  ff::test::TempDir dir_;
  std::unique_ptr<ff::IntStore> store_;
  ff::Settings settings_;
  ff::Analytics analytics_;
  ff::Attribution attribution_;
  ff::Engine engine_;
};

}  // namespace game::test
