/*
 * Keeps the run-time values of an animator's declared parameters and calls component routines as
 * looping clips pass their event times. Setters and getters resolve a name through index_of(),
 * which first brings state_ in line with the declared list; advance() then steps the clips whose
 * bool holds, fires their events and clears the triggers. Three flags (a bool held, a clip
 * running, a trigger set) sum up whether a step has work, and note_busy() passes that to the
 * stepped list after they change.
 */
#include "platform/fx/animator.h"
#include <cmath>
#include "platform/core/engine.h"
#include "platform/core/errors.h"
#include "platform/fx/fx_module.h"

namespace ff {

namespace {
constexpr float kMinClipLength = 0.01f;
// Firings past this limit are dropped, not carried over, because advance() has already moved the
// clip time on.
constexpr long kMaxFiringsPerStep = 64;  // a 1 s frame over a 0.01 s clip would otherwise be 100
}  // namespace

void AnimatorParameter::describe(RecordBuilder<AnimatorParameter>& r) {
  r.field("name", &AnimatorParameter::name);
  r.field("kind", &AnimatorParameter::kind, {.enum_names = {"Trigger", "Bool"}});
  r.field("initial", &AnimatorParameter::initial);
}

void AnimationEvent::describe(RecordBuilder<AnimationEvent>& r) {
  r.field("parameter", &AnimationEvent::parameter);
  r.field("clip_length", &AnimationEvent::clip_length);
  r.field("time", &AnimationEvent::time);
  r.field("component", &AnimationEvent::component);
  r.field("routine", &AnimationEvent::routine);
}

void Animator::describe(TypeBuilder<Animator>& t) {
  t.field("parameters", &Animator::parameters);
  t.field("events", &Animator::events);
  t.validate([](const Animator& a, Validation& v) {
    for (size_t i = 0; i < a.parameters.size(); ++i) {
      const std::string place = "parameters/" + std::to_string(i) + "/name";
      if (a.parameters[i].name.empty()) v.error(place, "An animator parameter needs a name.");
      for (size_t j = 0; j < i; ++j)
        if (a.parameters[j].name == a.parameters[i].name)
          v.error(place, "The animator declares the parameter \"" + a.parameters[i].name + "\" twice.");
    }
    for (size_t i = 0; i < a.events.size(); ++i) {
      const AnimationEvent& e = a.events[i];
      const std::string at = "events/" + std::to_string(i) + "/";
      const AnimatorParameter* p = nullptr;
      for (const auto& q : a.parameters)
        if (q.name == e.parameter) p = &q;
      if (!p || p->kind != AnimatorParameterKind::Bool)
        v.error(at + "parameter", "An animation event plays while a bool parameter holds; \"" + e.parameter +
                                      "\" is not a bool parameter of this animator.");
      // The time is only compared with a length that passed, so a bad length gives one error, not
      // two.
      if (!(e.clip_length >= kMinClipLength) || !std::isfinite(e.clip_length))
        v.error(at + "clip_length", "The clip length must be at least 0.01 seconds.");
      else if (!(e.time >= 0 && e.time < e.clip_length))
        v.error(at + "time", "The event time must lie in the clip: 0 <= time < clip_length.");
      const Component* target = a.object().component_named(e.component);
      if (!target)
        v.error(at + "component", "The animator's object has no component \"" + e.component + "\" for the event to call.");
      else if (!target->type().find_routine(e.routine))
        v.error(at + "routine", "Component \"" + e.component + "\" has no routine \"" + e.routine + "\".");
    }
  });
}

void Animator::on_create() { ensure_state(); }

void Animator::on_enable() { engine().service<FxModule>().animators().enter(*this); }
void Animator::on_disable() { SteppedList<Animator>::paused(*this); }
void Animator::on_destroy() { SteppedList<Animator>::leave(*this); }

void Animator::note_busy() const {
  // The cast is needed because const readers get here too: get_bool() may grow the state through
  // ensure_state(), which recomputes the flags.
  SteppedList<Animator>::set_busy(const_cast<Animator&>(*this), bools_held_ || clips_running_ || triggers_set_);
}

void Animator::ensure_state() const {
  // State goes by index and only a change in size is noticed. Added parameters get their starting
  // value (a trigger starts unset whatever `initial` says), earlier ones keep theirs, and a
  // shorter list drops the tail.
  if (state_.size() == parameters.size()) return;
  size_t old = state_.size();
  state_.resize(parameters.size());
  for (size_t i = old; i < parameters.size(); ++i)
    state_[i].value = parameters[i].kind == AnimatorParameterKind::Bool && parameters[i].initial;
  note_bools();
}

// Scans the whole list because clearing one bool doesn't tell whether another still holds.
void Animator::note_bools() const {
  bools_held_ = false;
  for (size_t i = 0; i < state_.size(); ++i)
    if (parameters[i].kind == AnimatorParameterKind::Bool && state_[i].value) bools_held_ = true;
  note_busy();
}

size_t Animator::index_of(std::string_view name, AnimatorParameterKind kind, const char* use) const {
  // Must come before the search: callers use the returned index on state_ directly, so it has to
  // cover every declared parameter.
  ensure_state();
  for (size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].name == name) {
      if (parameters[i].kind != kind)
        throw ContractError(std::string(use) + "(\"" + std::string(name) + "\") on the animator of \"" + object().path() +
                            "\": that parameter is a " + (parameters[i].kind == AnimatorParameterKind::Bool ? "bool" : "trigger") + ".");
      return i;
    }
  throw ContractError(std::string(use) + "(\"" + std::string(name) + "\"): the animator of \"" + object().path() +
                      "\" declares no such parameter.");
}

bool Animator::has_parameter(std::string_view name) const {
  for (const auto& p : parameters)
    if (p.name == name) return true;
  return false;
}

void Animator::set_trigger(std::string_view name) {
  ParameterState& s = state_[index_of(name, AnimatorParameterKind::Trigger, "set_trigger")];
  s.value = true;
  ++s.count;
  // Makes the next advance() run its full step. reset_trigger() and consume() leave this flag up,
  // which costs at most one step that finds nothing to clear.
  triggers_set_ = true;
  note_busy();
}

void Animator::reset_trigger(std::string_view name) { state_[index_of(name, AnimatorParameterKind::Trigger, "reset_trigger")].value = false; }

bool Animator::consume(std::string_view name) {
  ParameterState& s = state_[index_of(name, AnimatorParameterKind::Trigger, "consume")];
  bool was = s.value;
  s.value = false;
  return was;
}

bool Animator::trigger_set(std::string_view name) const { return state_[index_of(name, AnimatorParameterKind::Trigger, "trigger_set")].value; }

uint32_t Animator::trigger_count(std::string_view name) const {
  return state_[index_of(name, AnimatorParameterKind::Trigger, "trigger_count")].count;
}

void Animator::set_bool(std::string_view name, bool value) {
  state_[index_of(name, AnimatorParameterKind::Bool, "set_bool")].value = value;
  note_bools();
}

bool Animator::get_bool(std::string_view name) const { return state_[index_of(name, AnimatorParameterKind::Bool, "get_bool")].value; }

void Animator::fire(const AnimationEvent& e) {
  // Component and routine are looked up at each firing, since the object may have changed after
  // validation. A missing one throws, while one that is present but not live is skipped quietly.
  Component* c = object().component_named(e.component);
  if (!c) throw ContractError("Animation event on \"" + object().path() + "\": the object has no component \"" + e.component + "\".");
  const RoutineInfo* r = c->type().find_routine(e.routine);
  if (!r) throw ContractError("Animation event on \"" + object().path() + "\": \"" + e.component + "\" has no routine \"" + e.routine + "\".");
  if (c->active_and_enabled()) r->call(*c);
}

void Animator::advance(float dt) {
  ensure_state();
  // clips_running_ counts here even when no bool holds: after a bool goes false, one more step is
  // needed to reset its clip to 0.
  if (!bools_held_ && !clips_running_ && !triggers_set_) {
    note_busy();
    return;
  }
  clips_.resize(events.size());
  // The module only steps live animators; what can end that here is a routine an event calls,
  // so the walk up the parents is asked again only after a firing.
  bool live = true;
  for (size_t i = 0; i < events.size() && live; ++i) {
    const AnimationEvent& e = events[i];
    ClipState& clip = clips_[i];
    bool holds = false;
    // The parameter is read afresh for each event, so a routine fired by an earlier event can
    // start or stop the clips of later ones in the same step.
    for (size_t p = 0; p < parameters.size(); ++p)
      if (parameters[p].name == e.parameter && parameters[p].kind == AnimatorParameterKind::Bool) holds = state_[p].value;
    if (!holds || !(e.clip_length >= kMinClipLength) || !(dt > 0)) {
      // Only a false parameter rewinds the clip; a step with no positive dt leaves a held clip
      // where it stands.
      if (!holds) clip = {};
      continue;
    }
    if (!clip.running) clip = {true, 0.0};
    // Event moments are time + n * length; this step covers clip time [a, b).
    const double len = e.clip_length, a = clip.time, b = clip.time + dt;
    // Numbers the loops whose event moment falls in [a, b). With length 1, event time 0.25, a =
    // 0.9 and b = 1.4, first = ceil(0.65) = 1 and last = ceil(1.15) - 1 = 1, so it fires once, for
    // the moment 1.25. A moment exactly at b is left to the next step, so it isn't fired twice.
    long first = static_cast<long>(std::ceil((a - e.time) / len));
    long last = static_cast<long>(std::ceil((b - e.time) / len)) - 1;
    if (first < 0) first = 0;
    // Stored before firing, so the clip has its new time even if a routine switches the animator
    // off and ends the walk.
    clip.time = std::fmod(b, len);
    for (long n = first; n <= last && n - first < kMaxFiringsPerStep && live; ++n) {
      fire(e);
      live = active_and_enabled();
    }
  }
  clips_running_ = false;
  for (const ClipState& clip : clips_) clips_running_ = clips_running_ || clip.running;
  // Cleared after the events, so routines called in this step still see the triggers. A trigger
  // set by such a routine is cleared here as well; only its count remains.
  if (triggers_set_)
    for (size_t p = 0; p < parameters.size(); ++p)
      if (parameters[p].kind == AnimatorParameterKind::Trigger) state_[p].value = false;
  triggers_set_ = false;
  // Reported last, once all the flags are up to date, so that an animator with nothing left to do
  // can rest.
  note_busy();
}

}  // namespace ff
