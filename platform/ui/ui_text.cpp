/*
 * Exposes the text fields to reflection and checks that the text has a usable size and a
 * rectangle.
 */
#include "platform/ui/ui_text.h"
#include <cmath>
#include "platform/ui/ui_rect.h"

namespace ff {

void UIText::describe(TypeBuilder<UIText>& t) {
  t.field("text", &UIText::text);
  t.field("font_size", &UIText::font_size);
  t.field("color", &UIText::color);
  t.field("alignment", &UIText::alignment, {.enum_names = {"Left", "Center", "Right"}});
  t.validate([](const UIText& x, Validation& v) {
    // Written as a negated comparison so that NaN fails as well; infinity passes it and needs the
    // second test.
    if (!(x.font_size > 0) || !std::isfinite(x.font_size)) v.error("font_size", "The font size must be a positive number of pixels.");
    if (!x.object().get_component<UIRect>()) v.error("", "UI text needs a UIRect on the same object to have a place on the screen.");
  });
}

}  // namespace ff
