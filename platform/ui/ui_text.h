// UI text: a line (or lines, split at '\n') of text drawn in its UIRect by the client.
// Needs a UIRect on the same object (checked at load).
#pragma once
#include <string>
#include "platform/core/component.h"
#include "platform/core/reflection.h"

namespace ff {

enum class TextAlignment { Left, Center, Right };

class UIText final : public Component {
 public:
  FF_COMPONENT(UIText)
  static void describe(TypeBuilder<UIText>& t);

  std::string text;
  float font_size = 24;  // pixels, > 0
  Color color{1, 1, 1, 1};
  TextAlignment alignment = TextAlignment::Center;

  void set_text(std::string t) { text = std::move(t); }
};

}  // namespace ff
