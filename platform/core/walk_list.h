// One of the engine's frame-walk lists: the components of one kind of callback in the order they
// became live. A component that stops leaves a hole at once (it remembers its slot), so taking
// it out costs nothing however long the list, the others keep their order, and no entry ever
// points at a component that is gone. The holes are squeezed out at the start of a walk once
// they are a quarter of the list, rewriting the slots of those that moved: a cost paid back by
// the removals that made the holes.
// Pitfall: a walk in progress must only read up to the size it started with; entries added
// during it are for the next walk, and holes may appear anywhere at any time.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

namespace ff {

class Component;

class WalkList {
 public:
  static constexpr uint32_t kNoSlot = UINT32_MAX;

  void add(Component* c, uint32_t& slot) {
    slot = static_cast<uint32_t>(items_.size());
    items_.push_back(c);
  }
  void remove(const Component* c, uint32_t& slot) {
    if (slot < items_.size() && items_[slot] == c) {
      items_[slot] = nullptr;
      ++holes_;
    }
    slot = kNoSlot;
  }
  // slot_of(Component&) -> uint32_t&: the entry's own slot for this list.
  template <class SlotOf>
  void compact(SlotOf&& slot_of) {
    if (holes_ == 0 || holes_ * 4 < items_.size()) return;
    size_t kept = 0;
    for (Component* c : items_)
      if (c) {
        slot_of(*c) = static_cast<uint32_t>(kept);
        items_[kept++] = c;
      }
    items_.resize(kept);
    holes_ = 0;
  }
  // Hands the whole list over (holes included) and starts an empty one; the slots the taken
  // entries remember no longer match anything, which remove() detects.
  std::vector<Component*> take() {
    holes_ = 0;
    return std::exchange(items_, {});
  }
  const std::vector<Component*>& items() const { return items_; }
  bool empty() const { return items_.size() == holes_; }

 private:
  std::vector<Component*> items_;
  size_t holes_ = 0;
};

}  // namespace ff
