#include "platform/physics/bullet/body_grid.h"


namespace ff::physics_detail {
namespace {

constexpr size_t kFirstCapacity = 256;

}  // namespace

void BodyGrid::rebuild(size_t capacity) {
  std::vector<Slot> old(capacity);
  old.swap(slots_);
  shift_ = 64 - __builtin_ctzll(capacity);
  cells_ = empty_cells_ = 0;
  reach_ = GridRange{{INT32_MAX, INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MIN, INT32_MIN}};
  const size_t mask = capacity - 1;
  for (const Slot& kept : old) {
    if (kept.key == kFree) continue;
    if (kept.count == 0) {
      if (kept.spill != kNoSpill) free_spills_.push_back(kept.spill);
      continue;
    }
    size_t i = home_of(kept.key);
    while (slots_[i].key != kFree) i = (i + 1) & mask;
    slots_[i] = kept;
    ++cells_;
    for (int a = 0; a < 3; ++a) {
      const auto at = static_cast<int32_t>(kept.key >> (42 - 21 * a) & 0x1FFFFFu) - grid_detail::kLimit;
      reach_.lo[a] = std::min(reach_.lo[a], at);
      reach_.hi[a] = std::max(reach_.hi[a], at);
    }
  }
}

BodyGrid::Slot& BodyGrid::find_or_add(uint64_t k) {
  if (2 * (cells_ + 1) > slots_.size()) {
    const size_t live = cells_ - empty_cells_ + 1;
    size_t capacity = std::max(kFirstCapacity, slots_.size());
    while (2 * (live + live / 2) > capacity) capacity *= 2;  // room to grow after the sweep
    rebuild(capacity);
  }
  const size_t mask = slots_.size() - 1;
  size_t i = home_of(k);
  for (; slots_[i].key != kFree; i = (i + 1) & mask)
    if (slots_[i].key == k) return slots_[i];
  slots_[i].key = k;
  ++cells_;
  ++empty_cells_;  // until the caller fills it
  return slots_[i];
}

void BodyGrid::add_entries(uint32_t member, uint8_t layer, const GridRange& r) {
  for (int32_t x = r.lo[0]; x <= r.hi[0]; ++x)
    for (int32_t y = r.lo[1]; y <= r.hi[1]; ++y)
      for (int32_t z = r.lo[2]; z <= r.hi[2]; ++z) {
        Slot& slot = find_or_add(key(x, y, z));
        if (slot.count == 0) --empty_cells_;
        const Entry e{member, layer, static_cast<uint8_t>((x == r.lo[0]) | (y == r.lo[1]) << 1 | (z == r.lo[2]) << 2)};
        if (slot.count < kInline) {
          slot.first[slot.count] = e;
        } else {
          if (slot.spill == kNoSpill) {
            if (free_spills_.empty()) {
              slot.spill = static_cast<uint32_t>(spills_.size());
              spills_.emplace_back();
            } else {
              slot.spill = free_spills_.back();
              free_spills_.pop_back();
            }
          }
          spills_[slot.spill].push_back(e);
        }
        ++slot.count;
      }
  for (int a = 0; a < 3; ++a) {
    reach_.lo[a] = std::min(reach_.lo[a], r.lo[a]);
    reach_.hi[a] = std::max(reach_.hi[a], r.hi[a]);
  }
}

void BodyGrid::drop_entries(uint32_t member, const GridRange& r) {
  for (int32_t x = r.lo[0]; x <= r.hi[0]; ++x)
    for (int32_t y = r.lo[1]; y <= r.hi[1]; ++y)
      for (int32_t z = r.lo[2]; z <= r.hi[2]; ++z) {
        if (cells_ == 0) return;
        auto* slot = const_cast<Slot*>(find(key(x, y, z)));
        if (!slot) continue;
        // The last entry takes the dropped one's place.
        for (uint32_t i = 0; i < slot->count; ++i)
          if (entry(*slot, i).member == member) {
            const uint32_t last = slot->count - 1;
            entry(*slot, i) = entry(*slot, last);
            if (last >= kInline) spills_[slot->spill].pop_back();
            slot->count = last;
            if (last == 0) ++empty_cells_;
            break;
          }
      }
}

uint32_t BodyGrid::insert(Proxy& p, const void* client, uint8_t layer, const GridRange& r, const FatBounds& fat) {
  uint32_t member;
  if (free_members_.empty()) {
    member = static_cast<uint32_t>(members_.size());
    members_.emplace_back();
  } else {
    member = free_members_.back();
    free_members_.pop_back();
  }
  members_[member] = {fat, &p, client};
  add_entries(member, layer, r);
  return member;
}

void BodyGrid::remove(uint32_t member, const GridRange& r) {
  drop_entries(member, r);
  members_[member] = {};
  free_members_.push_back(member);
}

void BodyGrid::move(uint32_t member, uint8_t layer, const GridRange& from, const GridRange& to, const FatBounds& fat) {
  members_[member].fat = fat;
  if (from == to) return;
  drop_entries(member, from);
  add_entries(member, layer, to);
}

}  // namespace ff::physics_detail
