// Asking the cache for memory ahead of its use: a hint, which changes no result whatever it
// names, and costs a wasted request at worst when a library's layout moves under it.
#pragma once

namespace ff::physics_detail {

// `lines` 64-byte lines from `p` on (p may be null).
inline void prefetch_lines(const void* p, int lines) {
  if (!p) return;
  for (int i = 0; i < lines; ++i) __builtin_prefetch(static_cast<const char*>(p) + 64 * i);
}

}  // namespace ff::physics_detail
