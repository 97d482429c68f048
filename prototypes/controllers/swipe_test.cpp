/*
 * Adds up grid steps from flags that stay set until the detector's next update, so the total is
 * right only while both components run once per frame.
 */
#include "prototypes/controllers/swipe_test.h"

namespace game {

void SwipeTest::describe(ff::TypeBuilder<SwipeTest>& t) {
  t.field("swipeControls", &SwipeTest::swipeControls);
  t.field("player", &SwipeTest::player);
  t.state("desiredPosition", &SwipeTest::desiredPosition);
  t.validate([](const SwipeTest& s, ff::Validation& v) {
    if (!s.swipeControls.is_set()) v.error("swipeControls", "The swipe steps need the Swipe detector they read.");
  });
}

void SwipeTest::on_frame() {
  const Swipe& swipe = *swipeControls;
  // Swipe sets at most one direction per frame, so these separate tests add at most one step.
  if (swipe.SwipeLeft()) desiredPosition += {-1, 0, 0};
  if (swipe.SwipeRight()) desiredPosition += {1, 0, 0};
  if (swipe.SwipeUp()) desiredPosition += {0, 0, 1};
  if (swipe.SwipeDown()) desiredPosition += {0, 0, -1};
}

}  // namespace game
