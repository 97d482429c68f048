// Resting in the on_late_frame walk: a resting component is not called until it is woken, by
// itself, through its object, or by becoming live again; others keep their order meanwhile.
#include <gtest/gtest.h>
#include <functional>
#include "tests/platform/core/recorder.h"

namespace ff::test {
namespace {

using Lines = std::vector<std::string>;

// Notes its late frame, then rests until woken.
class Resting final : public Component {
 public:
  FF_COMPONENT(Resting)
  static void describe(TypeBuilder<Resting>&) {}
  void on_late_frame() override {
    journal().add(object().name() + ":late");
    rest_late_frames();
  }
};

class LateRestTest : public CoreTest {
 protected:
  LateRestTest() {
    t.engine.registry().add<Resting>();
    t.load_scene(R"({"objects": [
      {"name": "A", "components": [{"type": "Recorder", "label": "a"}]},
      {"name": "B", "components": [{"type": "Resting"}, {"type": "Recorder", "label": "b"}]},
      {"name": "C", "components": [{"type": "Recorder", "label": "c"}]}]})");
    t.run_frames(1);  // B rests from here on
    journal().lines.clear();
  }
  Resting& b() { return *t.engine.find("B")->get_component<Resting>(); }
  Lines late_frames(int frames) {
    journal().lines.clear();
    t.run_frames(frames);
    return journal().with(":late");
  }
};

TEST_F(LateRestTest, AResterIsPassedOverUntilWokenThenRestsAgain) {
  EXPECT_EQ(late_frames(3), (Lines{"a:late", "b:late", "c:late", "a:late", "b:late", "c:late", "a:late", "b:late", "c:late"}))
      << "only the resting component is passed over; its neighbour on the object is not";
  // Cases run one after another: one that makes B live again puts it after those already live.
  struct Case {
    const char* how;
    std::function<void()> wake;
    Lines late;  // over two frames
  } cases[] = {
      {"wake", [&] { b().wake(); }, {"a:late", "B:late", "b:late", "c:late", "a:late", "b:late", "c:late"}},
      {"wake twice", [&] { b().wake(); b().wake(); }, {"a:late", "B:late", "b:late", "c:late", "a:late", "b:late", "c:late"}},
      {"a neighbour's wake_object", [&] { t.engine.find("B")->get_component<Recorder>()->wake_object(); },
       {"a:late", "B:late", "b:late", "c:late", "a:late", "b:late", "c:late"}},
      {"disabled and enabled", [&] { b().set_enabled(false); b().set_enabled(true); },
       {"a:late", "b:late", "c:late", "B:late", "a:late", "b:late", "c:late"}},
      {"its object deactivated and activated", [&] { t.engine.find("B")->set_active(false); t.engine.find("B")->set_active(true); },
       {"a:late", "c:late", "B:late", "b:late", "a:late", "c:late", "b:late"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    c.wake();
    EXPECT_EQ(late_frames(2), c.late) << "called once, then resting again";
  }
}

TEST_F(LateRestTest, OnlyItsOwnObjectWakesItAndARestingOneCanBeDestroyed) {
  t.engine.find("A")->get_component<Recorder>()->wake_object();
  t.engine.find("C")->get_component<Recorder>()->wake();
  EXPECT_EQ(late_frames(1), (Lines{"a:late", "b:late", "c:late"}));
  t.engine.find("B")->destroy();
  EXPECT_EQ(late_frames(2), (Lines{"a:late", "b:late", "c:late", "a:late", "c:late"}));
}

}  // namespace
}  // namespace ff::test
