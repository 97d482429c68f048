// Scheduled calls by routine name and timed sequences (coroutines). Both belong to an object:
// they are dropped when it is destroyed, and they never run on a freed component.
#include <algorithm>
#include <cmath>
#include "platform/core/engine_internal.h"
#include "platform/core/errors.h"
#include "platform/core/reflection.h"

namespace ff {
namespace {

constexpr double kDueEpsilon = 1e-6;  // float deltas summed in double drift by far less

std::string routine_list(const TypeInfo& type) {
  if (type.routines.empty()) return "it declares none";
  std::string s = "it declares: ";
  for (size_t i = 0; i < type.routines.size(); ++i) s += (i ? ", " : "") + type.routines[i].name;
  return s;
}

}  // namespace

// --- scheduled calls --------------------------------------------------------------------------

void Engine::schedule(Component& target, std::string_view routine, float delay) {
  if (!target.object_) throw ContractError("Cannot schedule '" + std::string(routine) + "' on a component that is not on an object.");
  const TypeInfo& type = target.type();
  const RoutineInfo* r = type.find_routine(routine);
  if (!r)
    throw ContractError(type.name + " has no routine named '" + std::string(routine) + "' to schedule (" +
                        routine_list(type) + ").");
  if (std::isnan(delay)) throw ContractError("Cannot schedule '" + r->name + "' after a delay that is not a number.");
  if (target.object().dying_) return;  // destroyed first: the call is dropped, as it would be later
  if (EngineAccess::under_template_root(*this, target.object()))
    throw ContractError("Cannot schedule '" + r->name + "' on the template '" + target.object().path() + "'.");
  auto& calls = impl_->scheduled;
  calls.push_back({time_ + std::max(0.0f, delay), impl_->schedule_order++, target.object().id(), &target, r});
  std::push_heap(calls.begin(), calls.end(), Engine::Impl::Scheduled::later);
}

size_t Engine::scheduled_count() const { return impl_->scheduled.size(); }

void EngineAccess::run_scheduled(Engine& e) {
  auto& all = e.impl_->scheduled;
  using Scheduled = Engine::Impl::Scheduled;
  // Take the due calls out first, soonest first: a call scheduled while these run waits for the
  // next frame. The calls are a heap with the soonest on top, so a frame with none due (ten
  // thousand effects waiting to expire, say) looks at one call.
  auto is_due = [&e](const Scheduled& s) { return !(s.due > e.time_ + kDueEpsilon); };
  if (all.empty() || !is_due(all.front())) return;
  // The frame's own buffer (step never runs inside itself, so neither does this).
  std::vector<Scheduled>& due = e.impl_->due_now;
  due.clear();
  while (!all.empty() && is_due(all.front())) {
    std::pop_heap(all.begin(), all.end(), Scheduled::later);
    due.push_back(all.back());
    all.pop_back();
  }
  for (const auto& s : due) {
    if (!object_table::find(s.owner)) continue;  // its object is gone: the call is dropped
    guarded(e, s.target, s.routine->name.c_str(), [&] { s.routine->call(*s.target); });
  }
}

// --- sequences --------------------------------------------------------------------------------

Sequence& Sequence::operator=(Sequence&& o) noexcept {
  if (this != &o) {
    if (handle_) handle_.destroy();
    handle_ = std::exchange(o.handle_, {});
  }
  return *this;
}

Sequence::~Sequence() {
  if (handle_) handle_.destroy();
}

void WaitSeconds::await_suspend(std::coroutine_handle<Sequence::promise_type> h) const noexcept {
  auto& p = h.promise();
  p.by_frame = false;
  float s = std::isfinite(seconds) && seconds > 0 ? seconds : 0.0f;
  p.resume_at = (p.engine ? p.engine->time() : 0.0) + s;
}

void NextFrame::await_suspend(std::coroutine_handle<Sequence::promise_type> h) const noexcept {
  auto& p = h.promise();
  p.by_frame = true;
  p.resume_frame = p.engine ? p.engine->frame_count() : 0;
}

void SequenceHandle::stop() {
  if (engine_) engine_->stop_sequence(id_);
}

bool SequenceHandle::running() const { return engine_ && engine_->sequence_running(id_); }

SequenceHandle Engine::start_sequence(Component& owner, Sequence sequence) {
  Sequence::Handle h = sequence.release();
  if (!h) return {};
  if (!owner.object_) {
    h.destroy();
    throw ContractError("Cannot start a sequence on a component that is not on an object.");
  }
  if (EngineAccess::under_template_root(*this, owner.object())) {
    h.destroy();
    throw ContractError("Cannot start a sequence on the template '" + owner.object().path() + "'.");
  }
  h.promise().engine = this;
  uint64_t id = impl_->next_sequence_id++;
  impl_->sequences.emplace(id, Impl::Running{owner.object().id(), &owner, h, false});
  BusyScope busy(*this);
  EngineAccess::resume(*this, id);  // runs at once up to its first wait
  busy.finish();
  return SequenceHandle(this, id);
}

void Engine::stop_sequence(uint64_t id) { EngineAccess::end_sequence(*this, id); }

bool Engine::sequence_running(uint64_t id) const {
  auto it = impl_->sequences.find(id);
  return it != impl_->sequences.end() && !it->second.stopped && !it->second.handle.done();
}

size_t Engine::sequence_count() const {
  size_t n = 0;
  for (const auto& [id, r] : impl_->sequences) n += !r.stopped && !r.handle.done();
  return n;
}

void EngineAccess::end_sequence(Engine& e, uint64_t id) {
  auto& all = e.impl_->sequences;
  auto it = all.find(id);
  if (it == all.end()) return;
  auto& resuming = e.impl_->resuming;
  if (std::find(resuming.begin(), resuming.end(), id) != resuming.end()) {
    it->second.stopped = true;  // its frame is running: freed when it suspends
    return;
  }
  Sequence::Handle h = it->second.handle;
  all.erase(it);
  h.destroy();  // may run destructors of the body's locals; the entry is already gone
}

void EngineAccess::resume(Engine& e, uint64_t id) {
  auto& all = e.impl_->sequences;
  auto it = all.find(id);
  if (it == all.end()) return;
  Sequence::Handle h = it->second.handle;
  Component* owner = it->second.component;
  e.impl_->resuming.push_back(id);
  h.resume();  // std::map nodes stay put while the body starts or ends other sequences
  e.impl_->resuming.pop_back();
  it = all.find(id);
  if (it == all.end()) return;
  std::exception_ptr error = h.promise().error;
  if (error || h.done() || it->second.stopped) {
    end_sequence(e, id);
    if (error) report_error(e, owner, "sequence", error);
  }
}

void EngineAccess::resume_due_sequences(Engine& e) {
  if (e.impl_->sequences.empty()) return;  // no list to make, most frames
  std::vector<uint64_t> ids;
  ids.reserve(e.impl_->sequences.size());
  for (const auto& [id, r] : e.impl_->sequences) ids.push_back(id);
  for (uint64_t id : ids) {
    auto it = e.impl_->sequences.find(id);
    if (it == e.impl_->sequences.end()) continue;
    const auto& r = it->second;
    if (r.stopped || !object_table::find(r.owner)) {
      end_sequence(e, id);
      continue;
    }
    const auto& p = r.handle.promise();
    bool due = p.by_frame ? e.frame_ > p.resume_frame : e.time_ + kDueEpsilon >= p.resume_at;
    if (due) resume(e, id);
  }
}

}  // namespace ff
