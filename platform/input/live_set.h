// The components of one type that an engine module steps every frame (joysticks, particle
// systems, animators...), kept as non-owning references.
//
// A component adds itself when it becomes active and enabled (on_enable; adding twice is a
// no-op). It never needs to remove itself: the walk skips entries that are not active and
// enabled, and drops those whose object is gone (the Ref tests false), so nothing in a
// component's on_disable or on_destroy has to reach a module that may already be torn down.
// Pitfall: entries added while the set is walked are visited from the next walk on; entries
// removed while it is walked are skipped at once and compacted after the walk, so a callback
// may enable or disable any component safely.
#pragma once
#include <algorithm>
#include <vector>
#include "platform/core/component.h"

namespace ff {

template <class T>
class LiveSet {
 public:
  void add(T& c) {
    Ref<T> r(c);
    if (std::find(items_.begin(), items_.end(), r) == items_.end()) items_.push_back(r);
  }
  void remove(T& c) {
    Ref<T> r(c);
    for (auto& item : items_)
      if (item == r) {
        item.reset();
        dirty_ = true;
      }
    if (walking_ == 0) compact();
  }
  bool contains(const T& c) const {
    for (const auto& item : items_)
      if (item.get() == &c) return true;
    return false;
  }
  // Calls f(T&) for every entry that is live and active and enabled, in the order added.
  template <class F>
  void for_each(F&& f) {
    ++walking_;
    const size_t n = items_.size();
    for (size_t i = 0; i < n; ++i) {
      T* c = items_[i].get();
      if (!c) {
        dirty_ = true;
        continue;
      }
      if (c->active_and_enabled()) f(*c);
    }
    if (--walking_ == 0 && dirty_) compact();
  }
  size_t size() const { return items_.size(); }
  void clear() { items_.clear(); }

 private:
  void compact() {
    std::erase_if(items_, [](const Ref<T>& r) { return !r; });
    dirty_ = false;
  }
  std::vector<Ref<T>> items_;
  int walking_ = 0;
  bool dirty_ = false;
};

}  // namespace ff
