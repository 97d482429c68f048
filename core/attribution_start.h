// Starts the attribution service once, when its scene starts, with this app's token from the
// settings ([attribution] app_token). The start-up itself is fixed: production environment,
// info log level, sending in the background.
//
// Pitfalls:
//  - The token is a secret: it is read from the settings (which registers it for scrubbing) and
//    never logged here. A malformed token is reported by the service; attribution then stays
//    stopped and the game goes on.
//  - The service's own object (AttributionAgent) is created before the service starts and
//    lives for the rest of the run.
#pragma once
#include <string>
#include "platform/core/component.h"
#include "platform/core/reflection.h"

namespace game {

// The attribution service's presence in the scene: the object that carries it, kept across
// scene changes because the service runs for the whole run.
class AttributionAgent final : public ff::Component {
 public:
  FF_COMPONENT(AttributionAgent)
  static void describe(ff::TypeBuilder<AttributionAgent>& t);
  static constexpr const char* kObjectName = "Attribution";

  void on_create() override;
};

class AttributionStart final : public ff::Component {
 public:
  FF_COMPONENT(AttributionStart)
  static void describe(ff::TypeBuilder<AttributionStart>& t);

  void on_start() override;

  void InitAttribution(const std::string& appToken);
};

}  // namespace game
