// Rectangles on the screen, in pixels from the bottom-left corner.
//
// An AnchoredRect places a rectangle relative to a parent rectangle (the screen, or an enclosing
// UI rectangle): its corners sit at the anchors (fractions of the parent, 0..1) plus pixel
// offsets. Anchors (0,0)-(1,1) with zero offsets fill the parent; equal anchors give a fixed-size
// rectangle pinned to that point of the parent.
// Pitfall: a rectangle whose max is below its min is empty (contains nothing); resolve() never
// swaps corners behind the designer's back.
#pragma once
#include "platform/math/vec.h"

namespace ff {

struct ScreenRect {
  Vec2 min;
  Vec2 max;
  constexpr float width() const { return max.x - min.x; }
  constexpr float height() const { return max.y - min.y; }
  constexpr Vec2 size() const { return {width(), height()}; }
  constexpr Vec2 center() const { return {(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f}; }
  constexpr bool empty() const { return !(max.x > min.x && max.y > min.y); }
  // Edges included, so a press on the border of a control counts.
  constexpr bool contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
  constexpr bool operator==(const ScreenRect&) const = default;
};

struct AnchoredRect {
  Vec2 anchor_min{0, 0};
  Vec2 anchor_max{1, 1};
  Vec2 offset_min{0, 0};  // pixels added to the min corner
  Vec2 offset_max{0, 0};  // pixels added to the max corner

  constexpr ScreenRect resolve(const ScreenRect& parent) const {
    Vec2 s = parent.size();
    return {{parent.min.x + anchor_min.x * s.x + offset_min.x, parent.min.y + anchor_min.y * s.y + offset_min.y},
            {parent.min.x + anchor_max.x * s.x + offset_max.x, parent.min.y + anchor_max.y * s.y + offset_max.y}};
  }
};

inline constexpr ScreenRect full_screen(Vec2 screen_size) { return {{0, 0}, screen_size}; }

}  // namespace ff
