// Asking the cache for memory ahead of its use, so that the misses of a walk over scattered
// objects overlap instead of queueing one behind another. A hint: it changes no result whatever
// it names, and costs a wasted request at worst when a layout moves under it.
#pragma once
#include <cstddef>

namespace ff {

inline constexpr size_t kCacheLine = 64;

// `lines` cache lines from `p` on (p may be null).
inline void prefetch_lines(const void* p, int lines) {
  if (!p) return;
  for (int i = 0; i < lines; ++i) __builtin_prefetch(static_cast<const char*>(p) + kCacheLine * i);
}

// Every line that the `bytes` from `p` on touch, wherever `p` falls in its line. kForWrite says
// the lines are about to be written.
template <bool kForWrite = false>
inline void prefetch_span(const void* p, size_t bytes) {
  if (bytes == 0) return;
  const char* at = static_cast<const char*>(p);
  for (size_t b = 0; b < bytes; b += kCacheLine) __builtin_prefetch(at + b, kForWrite);
  __builtin_prefetch(at + bytes - 1, kForWrite);
}

}  // namespace ff
