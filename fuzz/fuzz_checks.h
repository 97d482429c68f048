// What each fuzz target checks, shared with the replay of found inputs (reliability/fuzz_replay)
// so that a crash input in fuzz/regressions/TARGET is checked by the normal suite exactly as the
// fuzzer checked it. Each check returns for a sound outcome and aborts, naming the broken
// promise, otherwise; any exception other than the parser's own error ends the process too.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>
#include "app/headless/host.h"
#include "app/headless/script.h"
#include "platform/core/engine.h"
#include "platform/core/errors.h"
#include "platform/core/scene_loader.h"
#include "platform/services/settings.h"

namespace ff::fuzz {

[[noreturn]] inline void broken(const char* promise) {
  std::fprintf(stderr, "fuzz check: %s\n", promise);
  std::abort();
}

// Input scripts come from bug reports: any bytes parse or are refused with ScriptError, and what
// is accepted holds what the format promises.
inline void check_script(std::string_view text) {
  try {
    app::Script script = app::parse_script(text, "fuzz.jsonl");
    for (const app::ScriptRecord& r : script.records) {
      if (r.frame.has_value() == r.time.has_value()) broken("a record applies at exactly one of frame and t");
      if (r.dt && !(*r.dt > 0 && *r.dt <= 1)) broken("a frame delta is in (0, 1]");
    }
  } catch (const app::ScriptError&) {
  }
}

// Settings files are written by hand: any bytes, as the defaults layer or as a user layer over
// the shipped defaults, load or are refused with SettingsError, and a refused layer changes
// nothing.
inline void check_settings(std::string_view text) {
  try {
    Settings s = Settings::load_from_string(text, "fuzz.toml");
    (void)s.describe();
  } catch (const SettingsError&) {
  }
  static const Settings shipped =
      Settings::load_defaults_file(std::filesystem::path(FF_CONTENT_DIR) / "settings.toml");
  Settings user = shipped;
  const std::vector<std::string> before = user.describe();
  try {
    user.overlay_string(text, "fuzz.toml");
  } catch (const SettingsError&) {
    if (user.describe() != before) broken("a refused settings layer changes nothing");
  }
}

// Scene and template files are designer data: any bytes, as a scene or a template file beside
// the shipped templates, load or are refused with LoadError. A file that passes the check is
// then opened as a scene, so its components are created too.
//
// Checking runs on one host for every input (it keeps nothing but the shipped templates it
// reads); a file that passes is opened on a fresh host, so that objects kept across scenes and
// class-wide values never carry one input's state into the next and a crash repeats from its
// input alone.
inline void check_scene(std::string_view bytes) {
  static const std::filesystem::path file = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "forgefire-fuzz-scene-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) broken("a temporary folder can be made");
    return std::filesystem::path(pattern) / "fuzzed.json";
  }();
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // The shipped content, an in-memory store. Never destroyed: the process-wide object table
  // may already be gone when static objects end.
  static app::Host& checker = *new app::Host(app::HostConfig{});
  if (!validate_content_file(checker.engine(), file, checker.config().content_dir).empty()) return;
  app::Host host{app::HostConfig{}};
  try {
    host.engine().load_scene_now(SceneEntry{99, {"fuzzed"}, file});
  } catch (const LoadError&) {
  } catch (const ContractError&) {
  }
}

}  // namespace ff::fuzz
