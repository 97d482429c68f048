/*
 * Passes a component's requests on to its engine, which keeps the walk lists, timers and
 * sequences.
 */
#include "platform/core/component.h"

#include "platform/core/engine_internal.h"
#include "platform/core/errors.h"

namespace ff {

void Component::set_enabled(bool e) {
  if (enabled_ == e) return;
  enabled_ = e;
  // Before on_create the flag is only stored; sync_enabled reads it once the component is created.
  if (object_ && created_) EngineAccess::changed(object_->engine(), *object_);
}

void Component::schedule(std::string_view routine, float delay) { engine().schedule(*this, routine, delay); }

void Component::run_frames_in(FrameBatch& batch) {
  // list_live chose batch or frame list at going live and unlist_live chooses again by
  // frame_batch_, so a late switch would leave the wrong one.
  if (enable_notified_ && frame_batch_ != &batch)
    throw ContractError(type().name + " on '" + object().path() +
                        "' named its frame batch after it became live; name it from on_create.");
  frame_batch_ = &batch;
}

void Component::wake() {
  if (engine_) EngineAccess::set_late_resting(*engine_, *this, false);
}

void Component::wake_object() const {
  for (const auto& c : object_->components()) c->wake();
}

void Component::rest_late_frames() {
  if (engine_) EngineAccess::set_late_resting(*engine_, *this, true);
}

SequenceHandle Component::start_sequence(Sequence sequence) { return engine().start_sequence(*this, std::move(sequence)); }

}  // namespace ff
