/*
 * Resolves the per-user directories for data and configuration from environment variables, under
 * one application folder name. The default_* functions all go through xdg_dir() and read the
 * environment through the lookup they are given. data_dir() first consults a process-wide override
 * that set_data_dir() stores, with one mutex guarding both.
 */
#include "platform/services/paths.h"

#include <cstdlib>
#include <mutex>
#include <stdexcept>

namespace ff {

namespace {

constexpr const char* kAppDir = "forgefire";

std::mutex g_override_mutex;
std::filesystem::path g_data_dir_override;

std::filesystem::path xdg_dir(const EnvLookup& env, std::string_view xdg_var,
                              const std::filesystem::path& home_relative) {
  // A variable that is set but empty or relative does not fail here; control falls through to
  // HOME. With XDG_DATA_HOME=data and HOME=/home/u the result is /home/u/.local/share/forgefire.
  if (auto v = env(xdg_var); v && !v->empty()) {
    std::filesystem::path p(*v);
    if (p.is_absolute()) return p / kAppDir;
  }
  if (auto home = env("HOME"); home && !home->empty()) {
    std::filesystem::path p(*home);
    if (p.is_absolute()) return p / home_relative / kAppDir;
  }
  throw std::runtime_error("Cannot find the user's directories: neither " + std::string(xdg_var) +
                           " nor HOME is set to an absolute path.");
}

}  // namespace

std::optional<std::string> system_env(std::string_view name) {
  const char* v = std::getenv(std::string(name).c_str());
  if (!v) return std::nullopt;
  return std::string(v);
}

std::filesystem::path default_data_dir(const EnvLookup& env) {
  return xdg_dir(env, "XDG_DATA_HOME", std::filesystem::path(".local") / "share");
}

std::filesystem::path default_config_dir(const EnvLookup& env) {
  return xdg_dir(env, "XDG_CONFIG_HOME", ".config");
}

std::filesystem::path default_user_settings_file(const EnvLookup& env) {
  return default_config_dir(env) / "settings.toml";
}

void set_data_dir(std::filesystem::path dir) {
  std::lock_guard lock(g_override_mutex);
  g_data_dir_override = std::move(dir);
}

std::filesystem::path data_dir() {
  {
    // The path is copied out while the lock is held, so a concurrent set_data_dir() cannot change
    // it halfway.
    std::lock_guard lock(g_override_mutex);
    if (!g_data_dir_override.empty()) return g_data_dir_override;
  }
  return default_data_dir();
}

}  // namespace ff
