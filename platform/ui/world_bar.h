// World bars: a UI image shown in the world instead of on the screen, as the health bars that
// float over enemies are. The bar is its object's own drawn shape (a flat box, say): after
// every frame's updates its drawn width becomes `width` times the image's fill and its colour
// the image's colour, so a client draws it like any other shape and needs to know nothing of
// the image. Game code keeps talking to the UIImage (set_fill, set_color) as for a screen bar.
//
//   {"name": "HealthBar", "position": [0, 2.6, 0],
//    "draw": {"shape": "box", "size": [1.2, 0.15, 0.02], "color": [0.9, 0.1, 0.1, 1]},
//    "components": [{"type": "UIImage"}, {"type": "WorldBar", "width": 1.2}]}
//
// Pitfalls:
//  - A UIImage with a WorldBar needs no UIRect (and should have none: a UIRect would also put
//    it on the screen).
//  - The bar shrinks about its centre whatever the image's fill_direction says; the drawable
//    has no offset to pin one end.
//  - The width follows the fill one step late within a frame: after on_late_frame, not at the
//    moment set_fill is called. Nothing is drawn in between, so nobody sees the difference.
//  - A crowd's bars mostly show what they showed last frame, so a bar rests after its late
//    frame (the walk passes over it without reading it) until something it shows may have
//    changed: the image's set_fill or set_color, set_width, a field edit through reflection
//    (the inspector wakes the edited object), or the bar coming back live. Whatever changes
//    the fill, colour or width must go through those.
#pragma once
#include <optional>
#include "platform/core/component.h"
#include "platform/core/reflection.h"

namespace ff {

class UIImage;

class WorldBar final : public Component {
 public:
  FF_COMPONENT(WorldBar)
  static void describe(TypeBuilder<WorldBar>& t);

  // Drawn width of a full bar, in the object's local units; > 0 (designer field "width").
  float width() const { return width_; }
  void set_width(float w);

  void on_create() override;      // the first look, before any frame
  void on_late_frame() override;  // follows the image's fill and colour, then rests

  // Takes the image's fill and colour into the drawable now.
  void apply();

 private:
  struct Shown {
    float width;
    Color color;
    bool operator==(const Shown&) const = default;
  };
  float width_ = 1;
  const UIImage* image_ = nullptr;
  std::optional<Shown> shown_;  // what the drawable was last given
};

}  // namespace ff
