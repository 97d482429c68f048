// Both physics worlds hand out handles as (slot index, generation): a freed slot is reused
// before the table grows, so handles stay small and the tables stay dense.
#pragma once
#include <cstdint>
#include <vector>

namespace ff {

// The index of a free slot of `table`, taking a freed one first; otherwise `append()` adds one.
template <class Table, class Append>
uint32_t take_slot(std::vector<uint32_t>& free_slots, Table& table, Append append) {
  if (!free_slots.empty()) {
    const uint32_t index = free_slots.back();
    free_slots.pop_back();
    return index;
  }
  const auto index = static_cast<uint32_t>(table.size());
  append();
  return index;
}

}  // namespace ff
