// Attribution: our own stand-in for an install-attribution service, configured and started
// once at launch with the app's token.
//
// Nothing goes over the network and nothing is written to disk: start() checks the
// configuration, keeps it, marks the service started and logs one line such as
// "attribution started (production, info, background)". The token itself is never logged,
// traced or printed; it is registered with the log's secret registry as soon as start() sees it.
//
// The scene object that carries the service's own component belongs to the engine's scene
// layer, which this module must not depend on: the game's start-up component creates that
// object and then calls start().
//
// Pitfalls:
//  - A malformed token (anything but exactly 12 lower-case ASCII letters or digits) is an
//    error: it is logged, without the value, and the service stays stopped. The game goes on.
//  - The "suppress" log level is accepted only when the configuration allows it.
//  - Starting an already started service changes nothing and returns true.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace ff {

class Settings;

struct AttributionConfig {
  std::string app_token;                 // exactly 12 lower-case letters or digits; secret
  std::string environment = "production";  // "production" or "sandbox"
  std::string log_level = "info";        // verbose, debug, info, warn, error, assert, suppress
  bool send_in_background = true;
  bool allow_suppress_log_level = true;  // whether log_level may be "suppress"
};

// [attribution] app_token, environment, log_level and send_in_background.
AttributionConfig attribution_config_from(const Settings& settings);

// Why a token is malformed, never quoting it: nullopt when it is well formed.
std::optional<std::string> app_token_problem(std::string_view token);

class Attribution {
 public:
  // Returns whether the service is started afterwards. Problems are logged as errors.
  bool start(const AttributionConfig& config);
  bool started() const { return started_; }

  // The last reason start() refused, never containing the token; empty after a good start.
  const std::string& last_error() const { return last_error_; }
  // "production, info, background": the started configuration, without the token.
  std::string summary() const;

 private:
  bool started_ = false;
  AttributionConfig config_;
  std::string last_error_;
};

}  // namespace ff
