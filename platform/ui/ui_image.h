// UI images: a coloured rectangle (optionally a named picture) that shows a fill fraction, as
// health and progress bars do. The fill is always within 0..1: set_fill clamps (NaN reads as 0),
// and a designer value outside 0..1 is a load error. The shown part is filled_rect(), measured
// from the side `fill_direction` names.
// Needs a UIRect on the same object (checked at load), or a WorldBar (world_bar.h), which shows
// the image in the world as its object's drawn shape; clients draw only images with a UIRect.
#pragma once
#include <string>
#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/input/screen_rect.h"

namespace ff {

enum class FillDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class UIImage final : public Component {
 public:
  FF_COMPONENT(UIImage)
  static void describe(TypeBuilder<UIImage>& t);

  // --- designer fields ---
  std::string image;  // picture name for the client; empty: a plain rectangle
  FillDirection fill_direction = FillDirection::LeftToRight;

  // The colour and the fill (designer fields "color" and "fill") change only through these,
  // which wake what rests on them (a world bar).
  float fill() const { return fill_; }
  void set_fill(float fraction);  // clamped to 0..1; NaN gives 0
  Color get_color() const { return color_; }
  void set_color(Color c);

  // The part of `rect` the fill covers.
  ScreenRect filled_rect(const ScreenRect& rect) const;

 private:
  friend class WorldBar;  // reads both where they lie, side by side
  Color color_{1, 1, 1, 1};
  float fill_ = 1;
};

}  // namespace ff
