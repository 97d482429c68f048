// Where the game keeps its files on this machine.
//
// The data directory holds what the game writes (the save store, the analytics event log):
// $XDG_DATA_HOME/forgefire, or ~/.local/share/forgefire when XDG_DATA_HOME is unset. The user's
// settings live in $XDG_CONFIG_HOME/forgefire/settings.toml (or ~/.config/forgefire/...).
// A flag or the [paths] data_dir setting overrides the data directory for the whole process
// through set_data_dir(), so the store, analytics and the host always agree on it.
//
// Pitfalls: a relative XDG_* value is ignored, as the XDG rules require (it would make the
// location depend on the working directory). Nothing here creates directories; writers create
// what they need when they first write.
#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ff {

// Looks up an environment variable; nullopt when unset. Injected so tests never touch the
// real environment.
using EnvLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The process environment (getenv).
std::optional<std::string> system_env(std::string_view name);

// $XDG_DATA_HOME/forgefire or $HOME/.local/share/forgefire. Throws std::runtime_error when
// neither variable gives an absolute path.
std::filesystem::path default_data_dir(const EnvLookup& env = system_env);

// $XDG_CONFIG_HOME/forgefire or $HOME/.config/forgefire; same rules as default_data_dir.
std::filesystem::path default_config_dir(const EnvLookup& env = system_env);

// The user's settings file inside default_config_dir().
std::filesystem::path default_user_settings_file(const EnvLookup& env = system_env);

// Overrides data_dir() for the rest of the process; an empty path goes back to the default.
void set_data_dir(std::filesystem::path dir);

// The override if one was set, else default_data_dir().
std::filesystem::path data_dir();

}  // namespace ff
