// The progression relay. The game core tells it when a level starts, is completed or fails;
// it reads the level and the cash from the game core at that moment, decides whether the level
// counts as a loop level and hands the values to the analytics core.
//
// Rules:
//  - The first relay wins; a later one stays in its scene and is never called.
//  - Only a stored "Loop" of exactly 1 means looping; any other value is a numbered level.
//    A loop level is passed on as level 0, which the analytics core names "levelLOOP".
//  - Failures have no loop form: they always carry the level's own number.
//  - The game core and the analytics core are used without a test; the relay only runs on
//    behalf of a live game core, and both live on the boot object with it.
#pragma once
#include <cstdint>
#include "platform/core/component.h"
#include "platform/core/reflection.h"

namespace game {

class EventManager final : public ff::Component {
 public:
  FF_COMPONENT(EventManager)
  static void describe(ff::TypeBuilder<EventManager>& t);

  static ff::Ref<EventManager> Instance;

  void on_create() override;

  void LevelStart(int32_t Loop);
  void LevelCompleted(int32_t Loop);
  void LevelFailed();
};

}  // namespace game
