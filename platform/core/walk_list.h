// One of the engine's frame walks' lists: the components of one kind of callback in the order they
// became live. A component that stops leaves a hole at once (it remembers its slot), so taking
// it out costs nothing however long the list, the others keep their order, and no entry ever
// points at a component that is gone. The holes are squeezed out at the start of a walk once
// they are a quarter of the list, rewriting the slots of those that moved: a cost paid back by
// the removals that made the holes.
//
// Each entry also carries a resting mark, kept in a packed array beside the pointers: a resting
// entry keeps its place but the walk passes over it by the mark alone, without reading the
// component, so a crowd of components with nothing to do costs a byte each instead of a cache
// miss each.
//
// And an order number, given when it was added, which the list keeps (the engine's frame walk
// numbers its entries and the members of its frame batches from one count, so it can tell
// where among its entries a batch's member would have stood).
// Pitfall: a walk in progress must only read up to the size it started with; entries added
// during it are for the next walk, and holes may appear anywhere at any time.
#pragma once
#include <cstdint>
#include <vector>

namespace ff {

class Component;

class WalkList {
 public:
  static constexpr uint32_t kNoSlot = UINT32_MAX;

  void add(Component* c, uint32_t& slot, bool resting = false, uint64_t order = 0) {
    slot = static_cast<uint32_t>(items_.size());
    items_.push_back(c);
    resting_.push_back(resting);
    order_.push_back(order);
  }
  void remove(const Component* c, uint32_t& slot) {
    if (holds(c, slot)) {
      items_[slot] = nullptr;
      resting_[slot] = true;
      ++holes_;
    }
    slot = kNoSlot;
  }
  // Whether `c` is the entry at `slot` (a slot from before a take_into() or of another list is not).
  bool holds(const Component* c, uint32_t slot) const { return slot < items_.size() && items_[slot] == c; }
  void set_resting(const Component* c, uint32_t slot, bool resting) {
    if (holds(c, slot)) resting_[slot] = resting;
  }
  // The entry at i, or null when it is a hole or resting.
  Component* awake(size_t i) const { return resting_[i] ? nullptr : items_[i]; }
  uint64_t order(size_t i) const { return order_[i]; }
  // slot_of(Component&) -> uint32_t&: the entry's own slot for this list. moved(from, to) is
  // told of every entry that moves, lowest first, for whoever keeps data beside the slots.
  // Returns whether it squeezed.
  template <class SlotOf, class Moved>
  bool compact(SlotOf&& slot_of, Moved&& moved) {
    if (holes_ == 0 || holes_ * 4 < items_.size()) return false;
    size_t kept = 0;
    for (size_t i = 0; i < items_.size(); ++i)
      if (Component* c = items_[i]) {
        slot_of(*c) = static_cast<uint32_t>(kept);
        if (kept != i) moved(static_cast<uint32_t>(i), static_cast<uint32_t>(kept));
        resting_[kept] = resting_[i];
        order_[kept] = order_[i];
        items_[kept++] = c;
      }
    items_.resize(kept);
    resting_.resize(kept);
    order_.resize(kept);
    holes_ = 0;
    return true;
  }
  template <class SlotOf>
  void compact(SlotOf&& slot_of) {
    compact(slot_of, [](uint32_t, uint32_t) {});
  }
  // Hands the whole list over into `into` (holes and resting entries included; its old entries
  // dropped) and starts an empty one in `into`'s storage, so a list handed over every frame
  // allocates nothing once warm. The slots the taken entries remember no longer match anything,
  // which remove() detects.
  void take_into(std::vector<Component*>& into) {
    into.clear();
    holes_ = 0;
    resting_.clear();
    order_.clear();
    items_.swap(into);
  }
  const std::vector<Component*>& items() const { return items_; }
  size_t size() const { return items_.size(); }
  size_t count() const { return items_.size() - holes_; }  // entries that are not holes
  bool empty() const { return items_.size() == holes_; }

 private:
  std::vector<Component*> items_;
  std::vector<uint8_t> resting_;  // parallel to items_; holes count as resting
  std::vector<uint64_t> order_;   // parallel to items_
  size_t holes_ = 0;
};

}  // namespace ff
