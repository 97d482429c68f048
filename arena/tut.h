// Tut: a tutorial prompt. A chain's first prompt (First) shows once per install, on the first
// play: the first time it starts it writes "Tut" := 0 to the integer store and stays shown;
// whenever "Tut" already reads 0 it hides itself at once. A prompt with First false stays shown
// when it starts (later steps of a chain, opened by the previous prompt's Next). A shown prompt
// hides itself at the first press of the primary pointer (any touch beginning, or the left mouse
// button) and then activates Next, which reacts to presses from the next frame on, so each tap
// advances exactly one prompt.
//
// Without a game core (a scene opened on its own, without the boot scene) every prompt hides
// itself when it starts, whatever First and "Tut" hold.
//
// Pitfalls:
//  - "Tut" is written when the first prompt is shown, not when it is dismissed: a first play
//    that ends before the tap still counts.
//  - The tap that dismisses a prompt is not taken from anything else: the joystick or a control
//    under the same point sees it too.
#pragma once
#include <string_view>
#include "platform/core/component.h"
#include "platform/core/reflection.h"

namespace game {

inline constexpr std::string_view kTutKey = "Tut";  // non-zero until a first prompt was shown

class Tut final : public ff::Component {
 public:
  FF_COMPONENT(Tut)
  static void describe(ff::TypeBuilder<Tut>& t);

  // --- fields, in declared order ---
  ff::ObjectRef Next;  // the prompt shown when this one is dismissed; may be empty
  bool First = false;  // the chain's first prompt, shown only on the first play

  void on_start() override;  // hides the prompt without a game core or on later plays
  void on_frame() override;  // a press hides it and opens Next
};

}  // namespace game
