#include "arena/tut.h"

#include "core/game_core.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/store/int_store.h"

namespace game {
namespace {

// A touch that began this frame, or the left mouse button going down.
bool primary_pointer_pressed(const ff::InputSnapshot& input) {
  for (const ff::Touch& t : input.touches())
    if (t.phase == ff::TouchPhase::Began) return true;
  return input.mouse_down(0);
}

}  // namespace

void Tut::describe(ff::TypeBuilder<Tut>& t) {
  t.field("Next", &Tut::Next);
  t.field("First", &Tut::First);
  t.validate([](const Tut& p, ff::Validation& v) {
    // Hiding this prompt hides everything below it, so a Next inside it could never show.
    for (const ff::SceneObject* o = p.Next.get(); o; o = o->parent())
      if (o == &p.object()) {
        v.error("Next", "The next prompt must not lie inside this prompt's own object: it would be hidden with it.");
        break;
      }
  });
}

void Tut::on_start() {
  if (!GameCore::Instance) {
    object().set_active(false);
    return;
  }
  if (!First) return;
  ff::IntStore& store = engine().store();
  if (store.read(kTutKey, 1) != 0) {
    store.write(kTutKey, 0);
  } else {
    object().set_active(false);
  }
}

void Tut::on_frame() {
  if (!primary_pointer_pressed(engine().service<ff::Input>().snapshot())) return;
  object().set_active(false);
  if (ff::SceneObject* next = Next.get()) next->set_active(true);
}

}  // namespace game
