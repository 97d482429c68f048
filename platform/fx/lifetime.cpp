/*
 * Turns a number of seconds into one scheduled call that destroys the owning object.
 */
#include "platform/fx/lifetime.h"
#include <cmath>

namespace ff {

void Lifetime::describe(TypeBuilder<Lifetime>& t) {
  t.field("seconds", &Lifetime::seconds);
  t.routine("expire", &Lifetime::expire);
  t.validate([](const Lifetime& l, Validation& v) {
    if (!(l.seconds >= 0) || !std::isfinite(l.seconds)) v.error("seconds", "The lifetime must be zero or more seconds.");
  });
}

// A NaN, infinite or negative value falls back to 0, the shortest lifetime.
void Lifetime::on_create() { schedule("expire", std::isfinite(seconds) && seconds > 0 ? seconds : 0.0f); }

void Lifetime::expire() { object().destroy(); }

}  // namespace ff
