/*
 * Checks an attribution configuration and, if it is acceptable, keeps it and marks the service as
 * started. Settings are first turned into a configuration, with the struct's own defaults as
 * fallbacks. Starting registers the token as a secret, then tests token, environment and log level
 * in that order and reports only the first problem. A refusal leaves the service stopped, so it
 * can be tried again with other values.
 */
#include "platform/services/attribution.h"

#include <array>

#include <fmt/format.h>

#include "platform/services/log.h"
#include "platform/services/settings.h"

namespace ff {

namespace {

constexpr std::string_view kTag = "attribution";
constexpr size_t kTokenLength = 12;
constexpr std::array<std::string_view, 2> kEnvironments = {"production", "sandbox"};
constexpr std::array<std::string_view, 7> kLogLevels = {"verbose", "debug", "info",    "warn",
                                                        "error",   "assert", "suppress"};

// Explicit ranges keep the test independent of the locale, unlike std::islower.
bool token_char(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

template <size_t N>
bool one_of(std::string_view value, const std::array<std::string_view, N>& allowed) {
  for (auto a : allowed)
    if (a == value) return true;
  return false;
}

}  // namespace

AttributionConfig attribution_config_from(const Settings& settings) {
  // The defaults in `c` double as fallbacks below. allow_suppress_log_level is not read from the
  // settings and keeps its default.
  AttributionConfig c;
  c.app_token = settings.get_string("attribution", "app_token");
  c.environment = settings.get_string("attribution", "environment", c.environment);
  c.log_level = settings.get_string("attribution", "log_level", c.log_level);
  c.send_in_background =
      settings.get_bool("attribution", "send_in_background", c.send_in_background);
  return c;
}

std::optional<std::string> app_token_problem(std::string_view token) {
  if (token.empty()) return "the app token is empty";
  if (token.size() != kTokenLength)
    return fmt::format("the app token has {} characters, not {}", token.size(), kTokenLength);
  for (size_t i = 0; i < token.size(); ++i) {
    if (!token_char(token[i]))
      return fmt::format("character {} of the app token is not a lower-case letter or digit",
                         i + 1);
  }
  return std::nullopt;
}

bool Attribution::start(const AttributionConfig& config) {
  // Comes before the started check, so a different token passed to a running service is scrubbed
  // from the log as well.
  log().add_secret(config.app_token);
  if (started_) {
    log().debug(kTag, "attribution already started");
    return true;
  }
  std::optional<std::string> problem = app_token_problem(config.app_token);
  if (!problem && !one_of(config.environment, kEnvironments))
    problem = fmt::format("environment '{}' is not production or sandbox", config.environment);
  if (!problem && (!one_of(config.log_level, kLogLevels) ||
                   (config.log_level == "suppress" && !config.allow_suppress_log_level)))
    problem = fmt::format("log level '{}' is not allowed", config.log_level);
  if (problem) {
    last_error_ = *problem;
    log().error(kTag, fmt::format("attribution not started: {}", *problem));
    return false;
  }
  // Both members must be set before the log line below, because summary() reads them and would
  // otherwise say "not started".
  config_ = config;
  started_ = true;
  last_error_.clear();
  log().info(kTag, fmt::format("attribution started ({})", summary()));
  return true;
}

std::string Attribution::summary() const {
  if (!started_) return "not started";
  return fmt::format("{}, {}, {}", config_.environment, config_.log_level,
                     config_.send_in_background ? "background" : "foreground");
}

}  // namespace ff
