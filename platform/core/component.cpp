#include "platform/core/component.h"

#include "platform/core/engine_internal.h"

namespace ff {

void Component::set_enabled(bool e) {
  if (enabled_ == e) return;
  enabled_ = e;
  if (object_ && created_) EngineAccess::changed(object_->engine(), *object_);
}

void Component::schedule(std::string_view routine, float delay) { engine().schedule(*this, routine, delay); }

SequenceHandle Component::start_sequence(Sequence sequence) { return engine().start_sequence(*this, std::move(sequence)); }

}  // namespace ff
