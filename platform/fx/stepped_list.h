// The components of one type that the effects module steps every frame (particle systems,
// animators), in the order they first became live, each marked busy or resting: a component
// with nothing to do (an animator with no parameter set and no clip running, a particle system
// neither emitting nor holding particles) tells its list so, and the step passes over it by a
// byte in a packed array instead of reading it; it is marked busy again the moment it gets
// something to do.
//
// A component enters when it becomes live (on_enable) and keeps its place while disabled or
// inactive (resting), so one that comes back is stepped where it was, and leaves when it is
// destroyed (on_destroy). The component keeps its place (a StepPlace) and the list clears the
// places of the entries it still holds when it goes, so a component never reaches a module
// that is gone.
// Pitfalls: entries that enter while the list is stepped are stepped from the next step on; a
// step callback may enable, disable, wake or destroy any component.
#pragma once
#include <cstdint>
#include "platform/core/component.h"
#include "platform/core/prefetch.h"
#include "platform/core/walk_list.h"

namespace ff {

template <class T>
class SteppedList;

// A component's place in its list. T befriends SteppedList<T> and holds one of these as step_place_.
template <class T>
struct StepPlace {
  SteppedList<T>* list = nullptr;
  uint32_t slot = WalkList::kNoSlot;
  bool busy = true;
};

template <class T>
class SteppedList {
 public:
  SteppedList() = default;
  SteppedList(const SteppedList&) = delete;
  SteppedList& operator=(const SteppedList&) = delete;
  ~SteppedList() {
    for (Component* c : list_.items())
      if (c) static_cast<T*>(c)->step_place_ = {};
  }

  // On on_enable: takes its old place again, or the next one the first time. Busy until its
  // first step says otherwise.
  void enter(T& c) {
    StepPlace<T>& p = c.step_place_;
    p.busy = true;
    if (p.list == this && list_.holds(&c, p.slot)) {
      list_.set_resting(&c, p.slot, false);
      return;
    }
    p.list = this;
    list_.add(&c, p.slot);
  }
  bool contains(const T& c) const { return c.step_place_.list == this && list_.holds(&c, c.step_place_.slot); }
  size_t size() const { return list_.size(); }

  // The component's side, through its place: has it something to do, is it live, is it gone.
  static void set_busy(T& c, bool busy) {
    StepPlace<T>& p = c.step_place_;
    p.busy = busy;
    if (p.list) p.list->list_.set_resting(&c, p.slot, !(busy && c.live()));
  }
  static void paused(T& c) {  // on_disable
    if (StepPlace<T>& p = c.step_place_; p.list) p.list->list_.set_resting(&c, p.slot, true);
  }
  static void leave(T& c) {  // on_destroy
    if (StepPlace<T>& p = c.step_place_; p.list) p.list->list_.remove(&c, p.slot);
    c.step_place_ = {};
  }

  // Calls f(T&) for every live and busy entry, in the order they entered.
  // A type whose step reads state of its own beyond the component (a particle system's
  // particles) says so with `void ask_ahead_for_step() const`: the walk then asks the cache for
  // the whole component some entries ahead, and, once that has come, for that state, so the
  // misses of hundreds of small effects overlap instead of queueing one behind another. Asking
  // never changes anything; an entry asked for that goes meanwhile costs nothing.
  template <class F>
  void for_each(F&& f) {
    if (walking_++ == 0) list_.compact([](Component& c) -> uint32_t& { return static_cast<T&>(c).step_place_.slot; });
    const size_t n = list_.size();
    constexpr bool kAskAhead = requires(const T& t) { t.ask_ahead_for_step(); };
    constexpr size_t kComponentAhead = 12, kStateAhead = 6;
    for (size_t i = 0; i < n; ++i) {
      if constexpr (kAskAhead) {
        if (i + kComponentAhead < n)
          if (const Component* c = list_.awake(i + kComponentAhead)) prefetch_span(static_cast<const T*>(c), sizeof(T));
        if (i + kStateAhead < n)
          if (const Component* c = list_.awake(i + kStateAhead)) static_cast<const T*>(c)->ask_ahead_for_step();
      }
      if (Component* c = list_.awake(i)) f(static_cast<T&>(*c));
    }
    --walking_;
  }

 private:
  WalkList list_;
  int walking_ = 0;
};

}  // namespace ff
