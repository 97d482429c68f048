/*
 * Carries the app token from the settings into an otherwise fixed configuration, creates the
 * agent's object, then starts the service with that configuration.
 */
#include "core/attribution_start.h"

#include "platform/core/engine.h"
#include "platform/services/attribution.h"
#include "platform/services/settings.h"

namespace game {

void AttributionAgent::describe(ff::TypeBuilder<AttributionAgent>&) {}

// Without this the object would be lost at the first scene change.
void AttributionAgent::on_create() { object().keep_across_scenes(); }

void AttributionStart::describe(ff::TypeBuilder<AttributionStart>&) {}

void AttributionStart::on_start() {
  const auto& settings = engine().service<ff::Settings>();
  InitAttribution(settings.get_string("attribution", "app_token"));
}

// Takes the token as a parameter, so the settings lookup stays in on_start and this part depends
// only on its argument.
void AttributionStart::InitAttribution(const std::string& appToken) {
  ff::AttributionConfig config;
  config.app_token = appToken;
  config.environment = "production";
  config.allow_suppress_log_level = true;
  config.log_level = "info";
  config.send_in_background = true;

  engine().create_object(AttributionAgent::kObjectName).add_component<AttributionAgent>();

  // Refusals (a malformed token) are logged by the service without the token.
  engine().service<ff::Attribution>().start(config);
}

}  // namespace game
