/*
 * Turns each level start, completion or failure into one analytics call. Level and cash are read
 * during the call, so a caller must report before changing either.
 */
#include "core/event_manager.h"

#include "core/ga_core.h"
#include "core/game_core.h"

namespace game {

ff::Ref<EventManager> EventManager::Instance;

namespace {
// Level 0 is how the analytics core is told "a loop level".
int32_t reported_level(int32_t loop, int32_t current_level) { return loop == 1 ? 0 : current_level; }
}  // namespace

void EventManager::describe(ff::TypeBuilder<EventManager>&) {}

void EventManager::on_create() {
  if (!Instance) Instance = this;
}

void EventManager::LevelStart(int32_t Loop) {
  const GameCore& core = *GameCore::Instance;
  GACore::Instance->LogLevelStartedEvent(reported_level(Loop, core.CurrentLevel), core.Cash);
}

// With CurrentLevel 7, a Loop of 0 reports level 7 and a Loop of 1 reports level 0.
void EventManager::LevelCompleted(int32_t Loop) {
  const GameCore& core = *GameCore::Instance;
  GACore::Instance->LogLevelCompleteEvent(reported_level(Loop, core.CurrentLevel), core.Cash);
}

// Skips reported_level, so failing level 7 while looping still reports 7.
void EventManager::LevelFailed() {
  const GameCore& core = *GameCore::Instance;
  GACore::Instance->LogLevelFailedEvent(core.CurrentLevel, core.Cash);
}

}  // namespace game
