// The screen layer of one frame, gathered from the engine without the GUI library: images
// (with their fill), texts and held floating joysticks, in drawing order, so what lands where
// on the screen is testable without a window.
//
// Order: by UIRect `order` (higher on top), then scene order (later on top), as presses take
// them (ui_rect.h). Only elements whose object is active in the hierarchy and whose component
// is enabled are listed; an image with a WorldBar and no UIRect is in the world, not here.
// Joysticks come last: they are drawn over every element while held.
#pragma once
#include <string>
#include <vector>
#include "platform/input/screen_rect.h"
#include "platform/math/vec.h"
#include "platform/ui/ui_text.h"

namespace ff {
class Engine;
}

namespace ff::desktop {

struct UiItem {
  enum class Kind { Image, Text, Joystick };
  Kind kind = Kind::Image;
  ScreenRect rect;     // pixels, bottom-left origin; an image's filled part only
  Color color;
  std::string text;    // text: its lines; image: the picture's name (may be empty)
  float font_size = 0;
  TextAlignment alignment = TextAlignment::Center;
  Vec2 base, knob;     // joystick, pixels
  float radius = 0;    // joystick
};

std::vector<UiItem> collect_ui(const Engine& engine, Vec2 screen);

}  // namespace ff::desktop
