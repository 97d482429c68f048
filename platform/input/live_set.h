// The components of one type that an engine module steps every frame (joysticks, particle
// systems, animators...), kept as non-owning references.
//
// A component adds itself when it becomes active and enabled (on_enable; adding twice is a
// no-op, found through an index rather than a search). It never needs to remove itself: the walk skips entries that are not active and
// enabled, and drops those whose object is gone (the Ref tests false), so nothing in a
// component's on_disable or on_destroy has to reach a module that may already be torn down.
// Pitfall: entries added while the set is walked are visited from the next walk on; entries
// whose object goes while it is walked are skipped at once and compacted after the walk, so a
// callback may enable, disable or destroy any component safely.
#pragma once
#include <cstdint>
#include <functional>
#include <unordered_set>
#include <vector>
#include "platform/core/component.h"

namespace ff {

template <class T>
class LiveSet {
 public:
  void add(T& c) {
    const Entry e = entry_of(c);
    if (index_.insert(e).second) items_.push_back(e);
  }
  bool contains(const T& c) const { return index_.count(entry_of(const_cast<T&>(c))) > 0; }
  // Calls f(T&) for every entry that is live (enabled, active, on_enable delivered), in the
  // order added.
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
      if (c->live()) f(*c);
    }
    if (--walking_ == 0 && dirty_) compact();
  }
  size_t size() const { return items_.size(); }
  void clear() {
    items_.clear();
    index_.clear();
  }

 private:
  // An entry: its object's id (with the generation) and the component's address, so it tests
  // false once the object is gone and a component made later at that address is never taken
  // for it.
  struct Entry {
    ObjectId owner;
    T* component;
    T* get() const noexcept { return object_table::find(owner) ? component : nullptr; }
    bool operator==(const Entry&) const = default;
  };
  struct EntryHash {
    size_t operator()(const Entry& e) const noexcept {
      return std::hash<const void*>{}(e.component) ^ (static_cast<size_t>(e.owner.generation) << 32 | e.owner.index);
    }
  };
  static Entry entry_of(T& c) { return {c.object().id(), &c}; }

  void compact() {
    std::erase_if(items_, [this](const Entry& e) {
      if (e.get()) return false;
      index_.erase(e);
      return true;
    });
    dirty_ = false;
  }
  std::vector<Entry> items_;
  std::unordered_set<Entry, EntryHash> index_;  // what items_ holds: adding stays O(1) in a crowd
  int walking_ = 0;
  bool dirty_ = false;
};

}  // namespace ff
