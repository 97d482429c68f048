#include "app/headless/host.h"

#include <optional>
#include <stdexcept>
#include "app/headless/modules.h"
#include "app/headless/script.h"
#include "app/headless/script_player.h"
#include "app/headless/temp_folder.h"
#include "app/headless/watch.h"
#include "platform/core/engine.h"
#include "platform/core/errors.h"
#include "platform/core/scene_loader.h"
#include "platform/input/input.h"
#include "platform/services/analytics.h"
#include "platform/services/attribution.h"
#include "platform/services/log.h"
#include "platform/services/settings.h"
#include "platform/store/int_store.h"

namespace ff::app {

namespace {

void check_config(const HostConfig& c) {
  if (!(c.frame_delta > 0 && c.frame_delta <= 1))
    throw std::invalid_argument("The frame delta must be more than 0 and at most 1 second.");
  if (c.screen_width < 1 || c.screen_height < 1 || c.screen_width > kMaxScreenSide || c.screen_height > kMaxScreenSide)
    throw std::invalid_argument("The screen must be 1 to " + std::to_string(kMaxScreenSide) + " pixels on each side.");
  for (const auto& [key, value] : c.store_values)
    if (key.empty()) throw std::invalid_argument("A store key must not be empty.");
}

Settings load_settings(const std::filesystem::path& defaults_file, bool user_settings) {
  SettingsSources sources;
  sources.defaults_file = defaults_file;
  sources.use_default_user_file = user_settings;
  if (!user_settings) sources.env = nullptr;
  return Settings::load(sources);
}

Settings load_settings(const HostConfig& c) {
  return load_settings(c.settings_file.empty() ? c.content_dir / "settings.toml" : c.settings_file, c.user_settings);
}

// What the player's own game process takes from the settings for the whole process.
void apply_process_settings(const Settings& settings) {
  apply_log_settings(settings, log());
  if (std::string dir = settings.get_string("paths", "data_dir"); !dir.empty()) set_data_dir(dir);
}

std::filesystem::path store_path_from(const Settings& settings) {
  std::string configured = settings.get_string("store", "path");
  return configured.empty() ? default_store_path() : std::filesystem::path(configured);
}

// A store file that cannot be used must neither keep the player out of the game nor cost them
// what the file holds. A damaged file has already been moved aside by the store, so a fresh
// store takes its name; a file held by another running game, in a read-only folder or not ours
// is left untouched, and the run plays on a store that ends with it. `problem` says which.
std::unique_ptr<IntStore> open_file_store(const std::string& file, std::string& problem) {
  try {
    return IntStore::open(file);
  } catch (const StoreError& e) {
    problem = e.what();
    if (e.kind() == StoreError::Kind::Corrupt && !e.moved_to().empty()) {
      try {
        auto fresh = IntStore::open(file);
        problem += " The game goes on with that new, empty store.";
        return fresh;
      } catch (const StoreError& again) {
        problem += std::string(" ") + again.what();
      }
    }
    problem += " The game runs without saving: progress made in this run will not be kept.";
    return IntStore::in_memory();
  }
}

}  // namespace

std::filesystem::path user_store_path(const std::filesystem::path& content_dir) {
  Settings settings = load_settings(content_dir / "settings.toml", true);
  apply_process_settings(settings);
  return store_path_from(settings);
}

// Declared in the order they must be built; members end in reverse, so the modules unhook
// from the engine before it goes, and the services outlive both.
struct Host::Parts {
  std::optional<TempFolder> run_folder;  // the analytics event log of a run that keeps nothing
  std::unique_ptr<IntStore> store;
  Settings settings;
  std::unique_ptr<Analytics> analytics;
  Attribution attribution;
  std::unique_ptr<Engine> engine;
  std::unique_ptr<EngineModules> modules;
  std::unique_ptr<ScriptPlayer> script;
  std::vector<FrameDriver*> drivers;
  Watches watches;
  SinkId log_sink = 0;

  explicit Parts(Settings s) : settings(std::move(s)) {}
};

Host::Host(HostConfig config) : config_(std::move(config)), trace_(config_.trace), frame_delta_(config_.frame_delta) {
  check_config(config_);
  parts_ = std::make_unique<Parts>(load_settings(config_));
  Parts& p = *parts_;

  if (config_.user_settings) apply_process_settings(p.settings);
  if (config_.store == kUserStore) config_.store = store_path_from(p.settings).string();
  std::filesystem::path data_folder;
  if (config_.store == kInMemoryStore) {
    p.store = IntStore::in_memory();
    data_folder = p.run_folder.emplace("forgefire-run").path();
    trace_.add_substitution(data_folder.string(), "<run folder>");
  } else {
    p.store = open_file_store(config_.store, store_problem_);
    if (!p.store->path().empty()) {
      data_folder = std::filesystem::absolute(config_.store).parent_path();
    } else {  // the event log must not go where the store could not
      data_folder = p.run_folder.emplace("forgefire-run").path();
      trace_.add_substitution(data_folder.string(), "<run folder>");
    }
  }
  for (const auto& [key, value] : config_.store_values) p.store->write(key, value);
  p.analytics = std::make_unique<Analytics>(data_folder);

  EngineConfig engine_config;
  engine_config.seed = config_.seed;
  engine_config.rethrow_errors = config_.stop_on_callback_error;
  engine_config.content_dir = config_.content_dir;
  p.engine = std::make_unique<Engine>(engine_config);
  Engine& engine = *p.engine;
  engine.provide<IntStore>(*p.store);
  engine.provide<Settings>(p.settings);
  engine.provide<Analytics>(*p.analytics);
  engine.provide<Attribution>(p.attribution);
  p.modules = std::make_unique<EngineModules>(engine);
  register_game_components(engine.registry());

  Input& in = p.modules->input();
  in.push(InputEvent::screen_size(config_.screen_width, config_.screen_height));
  in.set_platform(config_.platform);
  // The start-up snapshot: the scene that opens next, and the first frame's script records,
  // already see the run's screen and platform.
  in.begin_frame(0);

  engine.set_scene_catalog(load_scene_catalog(config_.content_dir));

  // From here on, everything the run does reaches the trace.
  trace_.set_clock([&engine] { return Trace::Stamp{engine.frame_count(), engine.time()}; });
  engine.on_scene_loaded = [this](int index, const std::string& name) { trace_.scene_loaded(index, name); };
  p.store->on_write = [this](std::string_view key, int32_t value, bool changed) {
    trace_.store_write(key, value, changed);
  };
  p.analytics->set_observer([this](const ProgressionEvent& e) { trace_.progression(e); });
  p.log_sink = log().add_sink(
      [this](LogLevel level, std::string_view tag, std::string_view text) { trace_.log_line(level, tag, text); });
  if (!store_problem_.empty()) log().warn("store", store_problem_);
}

Host::~Host() {
  if (parts_) {
    log().remove_sink(parts_->log_sink);
    parts_->store->on_write = nullptr;
    parts_->analytics->set_observer(nullptr);
  }
}

Engine& Host::engine() { return *parts_->engine; }
Input& Host::input() { return parts_->modules->input(); }
IntStore& Host::store() { return *parts_->store; }

void Host::open_scene(std::string_view name_or_index) {
  Engine& engine = *parts_->engine;
  const SceneEntry* entry = engine.find_scene(name_or_index);
  if (!entry && !name_or_index.empty() && name_or_index.find_first_not_of("0123456789") == std::string_view::npos)
    for (const auto& e : engine.scene_catalog())
      if (std::to_string(e.build_index) == name_or_index) entry = &e;
  if (!entry) {
    std::string known;
    for (const auto& e : engine.scene_catalog())
      known += (known.empty() ? "" : ", ") + std::to_string(e.build_index) + " \"" +
               (e.names.empty() ? e.file.stem().string() : e.names.front()) + "\"";
    throw std::invalid_argument("There is no scene \"" + std::string(name_or_index) + "\" (scenes: " +
                                (known.empty() ? "none" : known) + ").");
  }
  engine.load_scene_now(*entry);
}

void Host::set_script(Script script) { parts_->script = std::make_unique<ScriptPlayer>(std::move(script)); }

void Host::add_driver(FrameDriver& driver) { parts_->drivers.push_back(&driver); }

void Host::add_watch(std::string_view spec) { parts_->watches.add(parse_watch(spec), parts_->engine->registry()); }

void Host::run_frame() {
  Parts& p = *parts_;
  try {
    if (p.script) p.script->before_frame(*this);
    for (FrameDriver* d : p.drivers) d->before_frame(*this);
    p.engine->step(frame_delta_);
    if (!p.watches.empty()) trace_.watch(p.watches.poll(*p.engine));
  } catch (const std::exception& e) {
    trace_.error(e.what());
    throw;
  }
}

void Host::run_frames(uint64_t count) {
  for (uint64_t i = 0; i < count; ++i) run_frame();
}

void Host::run_until_time(double seconds) {
  while (trace_time(time()) < seconds) run_frame();
}

uint64_t Host::next_frame() const { return parts_->engine->frame_count() + 1; }

double Host::time() const { return parts_->engine->time(); }

void Host::set_frame_delta(float seconds) {
  if (!(seconds > 0 && seconds <= 1))
    throw ContractError("The frame delta must be more than 0 and at most 1 second, not " + std::to_string(seconds) + ".");
  frame_delta_ = seconds;
}

void Host::finish() {
  if (finished_) return;
  finished_ = true;
  trace_.end(parts_->engine->frame_count());
}

}  // namespace ff::app
