// Self-removing effects: destroys its object `seconds` after the object is first active (its
// creation by a scene load or a clone), so cloned hit, spawn and death effects clean up after
// themselves without anyone keeping a reference to them.
// Pitfall: the timer is a scheduled call of this component, so it runs in step 5 of the frame
// and the object goes at the end of that frame; a lifetime of 0 removes the object at the end
// of the frame it was created in.
#pragma once
#include "platform/core/component.h"
#include "platform/core/reflection.h"

namespace ff {

class Lifetime final : public Component {
 public:
  FF_COMPONENT(Lifetime)
  static void describe(TypeBuilder<Lifetime>& t);

  float seconds = 1;  // >= 0

  void on_create() override;
  void expire();  // the scheduled routine: destroys the object
};

}  // namespace ff
