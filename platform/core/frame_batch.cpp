// Frame batches' side of the engine: members join and leave as they become live and stop, and
// the on_frame walk runs each batch at its first due member's place.
#include "platform/core/frame_batch.h"

#include <algorithm>
#include "platform/core/engine_internal.h"
#include "platform/core/errors.h"

namespace ff {
namespace {

constexpr uint64_t kNoPlace = UINT64_MAX;

}  // namespace

FrameBatch::~FrameBatch() { EngineAccess::forget_batch(*this); }

void FrameBatch::report_failure(const Component& member, std::exception_ptr error) {
  EngineAccess::report_error(member.engine(), &member, "on_frame", std::move(error));
}

void EngineAccess::join_batch(Engine& e, FrameBatch& b, Component& c, uint64_t order) {
  if (!b.engine_) {
    b.engine_ = &e;
    e.impl_->frame_batches.push_back(&b);
  } else if (b.engine_ != &e) {
    throw ContractError(c.type().name + " on '" + c.object().path() +
                        "' names a frame batch that runs another engine's components.");
  }
  b.members_.add(&c, c.walk_slots_[kBatchSlot], !c.started_, order);
  b.joined(c.walk_slots_[kBatchSlot]);
}

void EngineAccess::leave_batch(FrameBatch& b, Component& c) {
  uint32_t& slot = c.walk_slots_[kBatchSlot];
  if (!b.members_.holds(&c, slot)) return;
  const uint32_t was = slot;
  b.members_.remove(&c, slot);
  b.left(was);
}

void EngineAccess::batch_member_started(Component& c) {
  if (FrameBatch* b = c.frame_batch_) b->members_.set_resting(&c, c.walk_slots_[kBatchSlot], false);
}

void EngineAccess::begin_batch_walk(Engine& e) {
  for (FrameBatch* b : e.impl_->frame_batches) {
    if (b->members_.compact([](Component& c) -> uint32_t& { return c.walk_slots_[kBatchSlot]; },
                            [b](uint32_t from, uint32_t to) { b->moved(from, to); }))
      b->squeezed(static_cast<uint32_t>(b->members_.size()));
    b->run_size_ = static_cast<uint32_t>(b->members_.size());
    b->lead_ = 0;
    b->pending_ = b->run_size_ > 0;
  }
}

uint64_t EngineAccess::run_batches_before(Engine& e, uint64_t order) {
  // A batch's place only moves later during the walk (members stop; none starts), so the place
  // a caller keeps from an earlier answer is never after the true one.
  std::vector<FrameBatch*>& batches = e.impl_->frame_batches;
  for (;;) {
    FrameBatch* first = nullptr;
    uint64_t place = kNoPlace;
    for (FrameBatch* b : batches) {
      if (!b->pending_) continue;
      while (b->lead_ < b->run_size_ && !b->members_.awake(b->lead_)) ++b->lead_;
      if (b->lead_ == b->run_size_) {
        b->pending_ = false;  // no member due this frame
        continue;
      }
      if (const uint64_t at = b->members_.order(b->lead_); at < place) {
        place = at;
        first = b;
      }
    }
    if (!first || place > order) return place;
    first->pending_ = false;
    guarded(e, nullptr, "frame batch", [&] { first->run(e); });
  }
}

void EngineAccess::detach_batches(Engine& e) {
  for (FrameBatch* b : e.impl_->frame_batches) {
    b->engine_ = nullptr;
    b->members_ = {};
    b->run_size_ = 0;
    b->pending_ = false;
  }
  e.impl_->frame_batches.clear();
}

void EngineAccess::forget_batch(FrameBatch& b) {
  if (!b.engine_) return;
  for (Component* c : b.members_.items())
    if (c) {
      c->frame_batch_ = nullptr;
      c->walk_slots_[kBatchSlot] = WalkList::kNoSlot;
    }
  std::erase(b.engine_->impl_->frame_batches, &b);
  b.engine_ = nullptr;
}

}  // namespace ff
