// Settings: the game's configuration in TOML, in three layers, each overriding the one before:
//   1. the defaults in content/settings.toml (this file also defines which settings exist
//      and their types);
//   2. the user's file, $XDG_CONFIG_HOME/forgefire/settings.toml or a path given by a flag;
//   3. environment variables FORGEFIRE_<SECTION>_<KEY>, e.g. FORGEFIRE_ATTRIBUTION_APP_TOKEN.
// Settings are flat: [section] tables holding strings, integers, floats and booleans.
//
// Errors and warnings name the file (or variable) and the line and column. A malformed layer
// is an error and changes nothing; an unknown key in the user file is a warning and ignored;
// a value of the wrong type for a known key is an error.
//
// Secrets: a key whose name ends in "key", "token", "secret" or "password" holds a secret. Its
// value is registered with the log's secret registry the moment it is read, so it is scrubbed
// from every log line, and it is never printed by describe() or an error message.
//
// Pitfalls: parsing accepts any bytes (it is fuzzed); it throws SettingsError, never crashes.
// Getters return the fallback only for a key that no layer defines; asking for the wrong type
// is an error, not a silent fallback.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/services/paths.h"

namespace ff {

class Log;

// One or more problems, each "file:line:column: message" (or "VARIABLE: message").
class SettingsError : public std::runtime_error {
 public:
  explicit SettingsError(std::vector<std::string> problems);
  const std::vector<std::string>& problems() const { return problems_; }

 private:
  std::vector<std::string> problems_;
};

using SettingValue = std::variant<bool, std::int64_t, double, std::string>;

// Where Settings::load() reads from.
struct SettingsSources {
  std::filesystem::path defaults_file;              // content/settings.toml; must exist
  std::optional<std::filesystem::path> user_file;   // given by a flag: must exist
  bool use_default_user_file = true;                // no user_file: read the XDG one if present
  EnvLookup env = system_env;                       // null: no environment overrides
};

class Settings {
 public:
  // All three layers. Throws SettingsError naming the file and place.
  static Settings load(const SettingsSources& sources);
  // The defaults layer from text; `name` stands for the file in messages. Throws SettingsError.
  static Settings load_from_string(std::string_view text, std::string_view name);
  static Settings load_defaults_file(const std::filesystem::path& file);

  // A user layer. On error nothing changes; warnings go to warnings() and the log.
  void overlay_string(std::string_view text, std::string_view name);
  void overlay_file(const std::filesystem::path& file);
  // FORGEFIRE_<SECTION>_<KEY> for every known key. A value that does not parse as the key's
  // type is an error naming the variable.
  void overlay_environment(const EnvLookup& env);

  bool has(std::string_view section, std::string_view key) const;
  std::string get_string(std::string_view section, std::string_view key,
                         std::string_view fallback = {}) const;
  std::int64_t get_int(std::string_view section, std::string_view key,
                       std::int64_t fallback = 0) const;
  // Accepts an integer setting too.
  double get_double(std::string_view section, std::string_view key, double fallback = 0.0) const;
  bool get_bool(std::string_view section, std::string_view key, bool fallback = false) const;

  // The file or "environment FORGEFIRE_..." that gave the current value; empty if unknown.
  std::string source_of(std::string_view section, std::string_view key) const;
  // Every setting as "section.key = value  # source", secrets shown as "***".
  std::vector<std::string> describe() const;
  // Warnings of every layer so far, each naming file and key.
  const std::vector<std::string>& warnings() const { return warnings_; }

  static bool is_secret_key(std::string_view key);
  static std::string env_name(std::string_view section, std::string_view key);

 private:
  struct Entry {
    SettingValue value;
    std::string source;
  };
  using Section = std::map<std::string, Entry, std::less<>>;

  const Entry* find(std::string_view section, std::string_view key) const;
  [[noreturn]] void type_mismatch(std::string_view section, std::string_view key,
                                  const char* wanted) const;

  std::map<std::string, Section, std::less<>> sections_;
  std::vector<std::string> warnings_;
};

// Sets the log's minimum level from [log] level. Throws SettingsError for an unknown level.
void apply_log_settings(const Settings& settings, Log& log);

}  // namespace ff
