// The analytics core: initialises the analytics service when it is created and turns each
// report of the relay into one progression event (status, one progression name, the cash as
// score).
//
// Rules:
//  - Each new analytics core replaces Instance; the boot scene creates only one.
//  - Start and completion of level 0 are named "levelLOOP" (that is how the relay marks a
//    loop level); a failure is always named from its number, so level 0 fails as level000.
//  - The service's keys come from the settings, never from game code. The host provides the
//    analytics service and the settings as engine services.
#pragma once
#include <cstdint>
#include "platform/core/component.h"
#include "platform/core/reflection.h"

namespace ff {
class Analytics;
}

namespace game {

class GACore final : public ff::Component {
 public:
  FF_COMPONENT(GACore)
  static void describe(ff::TypeBuilder<GACore>& t);

  static ff::Ref<GACore> Instance;

  void on_create() override;

  void LogLevelStartedEvent(int32_t level, int32_t cash);
  void LogLevelCompleteEvent(int32_t level, int32_t cash);
  void LogLevelFailedEvent(int32_t level, int32_t cash);

 private:
  ff::Analytics& analytics() const;
};

}  // namespace game
