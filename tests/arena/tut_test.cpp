/*
 * Checks when a tutorial prompt appears, what it stores and how taps move along a chain of
 * prompts. Prompts builds an ArenaWorld, with the game core booted or left out, and adds Tut
 * components to it; the tests then step frames and read each object's active flag and the recorded
 * store writes. Stored values go in before the boot, and Next links are set before the first frame
 * that the prompts see.
 */
#include "arena/tut.h"
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include "tests/arena/arena_fixture.h"
#include "tests/support/type_checks.h"

namespace game::test {
namespace {

using ff::test::reports;
using ff::test::type_check;

constexpr ff::Vec2 kTapAt{700, 500};  // away from the joystick's base; the joystick takes the whole screen anyway

struct Prompts {
  ArenaWorld w;
  explicit Prompts(bool core, std::optional<int32_t> stored = std::nullopt) {
    if (stored) w.seed_store({{std::string(kTutKey), *stored}});
    if (core) w.boot_into_forge();
    // Whatever seeding and booting wrote is dropped here, so writes holds only what the prompts do
    // afterwards.
    w.writes.clear();
  }
  Tut& prompt(const std::string& name, bool first, bool active = true) {
    ff::SceneObject& o = w.make(name);
    o.set_active(active);
    Tut& t = o.add_component<Tut>();
    t.First = first;
    return t;
  }
  void tap() {
    w.input_module->input().tap(kTapAt);
    w.frame();  // pressed
    w.frame();  // released
  }
};

bool shown(const Tut& t) { return t.object().active_self(); }

TEST(TutorialPrompt, AFirstPromptShowsOncePerInstallAndOnlyWithTheGameCore) {
  struct Case {
    const char* what;
    bool core;
    bool first;
    std::optional<int32_t> stored;
    bool shown;
    std::optional<int32_t> written;  // what "Tut" was set to, if written
  } cases[] = {
      {"first play after install", true, true, std::nullopt, true, 0},
      {"first play, \"Tut\" still 1", true, true, 1, true, 0},
      {"a later play", true, true, 0, false, std::nullopt},
      {"a later step of a chain, later play", true, false, 0, true, std::nullopt},
      {"a later step of a chain, first play", true, false, std::nullopt, true, std::nullopt},
      {"no game core, first prompt, first play", false, true, std::nullopt, false, std::nullopt},
      {"no game core, later step", false, false, 1, false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Prompts p(c.core, c.stored);
    Tut& t = p.prompt("Prompt", c.first);
    p.w.frames(2);
    EXPECT_EQ(shown(t), c.shown);
    if (c.written) {
      // Exactly one write is required, so storing 0 twice fails as well; the assertion also guards
      // the index below.
      ASSERT_EQ(p.w.writes.size(), 1u);
      EXPECT_EQ(p.w.writes[0], (Write{"Tut", *c.written}));
    } else {
      EXPECT_TRUE(p.w.writes.empty());
    }
  }
}

TEST(TutorialPrompt, TheFirstPlayCountsAtOnceAndTheNextPlayHidesThePrompt) {
  Prompts first(true);
  Tut& a = first.prompt("First", true);
  first.w.frame();  // shown; the player never taps
  EXPECT_TRUE(shown(a));
  // The fallback of 1 exposes a missing write: the second world would be seeded with 1, and a
  // first prompt with 1 stored is shown, as in the table above, so the last check would fail.
  const int32_t stored = first.w.store().read(kTutKey, 1);
  Prompts later(true, stored);
  Tut& again = later.prompt("First", true);
  later.w.frame();
  EXPECT_FALSE(shown(again));
}

TEST(TutorialPrompt, EachTapAdvancesAChainByExactlyOnePrompt) {
  for (ff::Platform platform : {ff::Platform::Desktop, ff::Platform::Android}) {
    SCOPED_TRACE(ff::platform_name(platform));
    Prompts p(true);
    p.w.input_module->input().set_platform(platform);
    Tut& a = p.prompt("A", true);
    Tut& b = p.prompt("B", false, false);
    Tut& c = p.prompt("C", false, false);
    a.Next = b.object();
    b.Next = c.object();
    p.w.frames(3);
    ASSERT_TRUE(shown(a));
    p.tap();
    EXPECT_FALSE(shown(a));
    EXPECT_TRUE(shown(b)) << "the tap that hides A opens B but does not reach it";
    EXPECT_FALSE(shown(c));
    // Frames without a tap show that nothing left over from the first tap moves B on.
    p.w.frames(5);
    EXPECT_TRUE(shown(b));
    p.tap();
    EXPECT_FALSE(shown(b));
    EXPECT_TRUE(shown(c));
    p.tap();
    EXPECT_FALSE(shown(c)) << "an empty Next ends the chain";
  }
}

TEST(TutorialPrompt, ANextInsideThePromptIsALoadError) {
  ArenaWorld w;
  ff::SceneObject& o = w.make("Prompt");
  Tut& t = o.add_component<Tut>();
  t.Next = w.make("Inner", &o);
  EXPECT_TRUE(reports(type_check(t), "Next: The next prompt must not lie inside"));
}

}  // namespace
}  // namespace game::test
