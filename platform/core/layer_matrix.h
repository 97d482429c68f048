// Which object layers meet (for contacts): every pair by default. A scene file names the pairs
// that never meet (content/README.md, "physics"); the engine keeps the open scene's matrix and
// the physics module applies it to its world whenever a scene loads.
#pragma once
#include <array>
#include <cstdint>

namespace ff {

class LayerMatrix {
 public:
  static constexpr int kLayers = 32;

  LayerMatrix() { masks_.fill(0xFFFFFFFFu); }

  // Symmetric. Layers outside 0..kLayers-1 are the caller's fault (the loader checks them).
  void set_meet(int a, int b, bool meet) {
    set_bit(a, b, meet);
    set_bit(b, a, meet);
  }
  bool meet(int a, int b) const { return (masks_[a] >> b & 1u) != 0; }
  bool operator==(const LayerMatrix&) const = default;

 private:
  void set_bit(int x, int y, bool on) {
    if (on)
      masks_[x] |= 1u << y;
    else
      masks_[x] &= ~(1u << y);
  }
  std::array<uint32_t, kLayers> masks_{};
};

}  // namespace ff
