#include "core/ga_core.h"

#include "core/progression_name.h"
#include "platform/core/engine.h"
#include "platform/services/analytics.h"
#include "platform/services/settings.h"

namespace game {

ff::Ref<GACore> GACore::Instance;

namespace {
// Start and completion share one naming rule: level 0 stands for a loop level.
std::string start_or_complete_name(int32_t level) {
  return level == 0 ? std::string(kLoopProgressionName) : level_progression_name(level);
}
}  // namespace

void GACore::describe(ff::TypeBuilder<GACore>&) {}

void GACore::on_create() {
  Instance = this;
  // A refused initialisation is logged by the service, and its events stay unsent.
  analytics().initialise(ff::analytics_config_from(engine().service<ff::Settings>()));
}

ff::Analytics& GACore::analytics() const { return engine().service<ff::Analytics>(); }

void GACore::LogLevelStartedEvent(int32_t level, int32_t cash) {
  analytics().record_progression(ff::ProgressionStatus::Start, start_or_complete_name(level), cash);
}

void GACore::LogLevelCompleteEvent(int32_t level, int32_t cash) {
  analytics().record_progression(ff::ProgressionStatus::Complete, start_or_complete_name(level), cash);
}

void GACore::LogLevelFailedEvent(int32_t level, int32_t cash) {
  analytics().record_progression(ff::ProgressionStatus::Fail, level_progression_name(level), cash);
}

}  // namespace game
