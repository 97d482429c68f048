/*
 * Steps small worlds frame by frame and checks decorative components: two kinds of spinner, the
 * billboard and the camera depth flags. The spinner tests compare turns after a known number of
 * frames, which separates a speed per second from a turn per frame. The billboard tests change
 * cameras and parents between frames and expect the bar to match after the next one. The depth
 * tests run no frames and set the flags while the object is inactive.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <string>
#include "arena/billboard.h"
#include "arena/camera_depth_texture_mode.h"
#include "arena/move.h"
#include "arena/rotation.h"
#include "platform/fx/camera.h"
#include "platform/math/functions.h"
#include "tests/arena/arena_fixture.h"
#include "tests/support/type_checks.h"

namespace game::test {
namespace {

using ff::test::reports;
using ff::test::type_check;

TEST(Spinner, TurnsAboutWorldZAtItsSpeedPerSecondReplacingAnyOtherRotation) {
  struct Case {
    float speed;
    bool clockwise;
    float angle;  // after one second
  } cases[] = {{90, false, 90}, {90, true, -90}, {400, false, 400}, {0, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.speed << (c.clockwise ? " clockwise" : " counter-clockwise"));
    ArenaWorld w;
    ff::SceneObject& o = w.make("Spinner");
    // This tilt must be gone afterwards: Rotation sets the whole rotation from its angle, so even
    // at speed 0 the object ends with no rotation at all.
    o.transform().set_euler({30, 40, 0});
    Rotation& r = o.add_component<Rotation>();
    r.RotationSpeed = c.speed;
    r.ClockwiseRotation = c.clockwise;
    w.frame();  // starts; the first frame turns too
    w.frames(58);
    // At 90 degrees per second 59 frames give 88.5, so a first frame that does not turn would be
    // caught.
    EXPECT_NEAR(r.angle(), c.angle * 59.0f / 60.0f, 1e-3f) << "after 59 frames";
    w.frame();
    EXPECT_NEAR(r.angle(), c.angle, 1e-3f) << "after 60 frames, one second; no wrapping";
    // As a rotation 400 degrees equals 40, so the transform alone could not tell whether angle()
    // wraps.
    const ff::Quat expected = ff::Quat::from_euler({0, 0, c.angle});
    EXPECT_LT(ff::angle_between(o.transform().rotation(), expected), 0.01f);
  }
}

TEST(Spinner, MoveTurnsOneDegreeAboutItsOwnYEachFrame) {
  // 60 steps last one second at 1/60 and two seconds at 1/30, yet both must end at 60 degrees.
  for (float dt : {1.0f / 60, 1.0f / 30}) {
    SCOPED_TRACE(testing::Message() << "dt " << dt);
    ArenaWorld w;
    ff::SceneObject& o = w.make("Turner");
    o.transform().set_euler({0, 0, 90});  // tipped over: its own y lies along world -x
    // Taken before the turn: a rotation about its own y leaves this vector in place, while one
    // about world y would swing it through 60 degrees.
    const ff::Vec3 axis = o.transform().up();
    const ff::Quat start = o.transform().rotation();
    o.add_component<Move>();
    for (int i = 0; i < 60; ++i) w.engine().step(dt);
    EXPECT_NEAR(ff::angle_between(start, o.transform().rotation()), 60, 0.01f) << "per frame, not per second";
    EXPECT_LT((o.transform().up() - axis).length(), 1e-4f) << "about its own y";
  }
}

TEST(Billboards, FaceTheWayTheCameraLooksAndStayUpright) {
  ArenaWorld w;
  // Captured from the start, so the single line expected at the end also proves that the earlier
  // steps logged no errors.
  ff::test::LogCapture log(ff::LogLevel::Error);
  ff::SceneObject& main = w.make("Main Camera", nullptr, {0, 30, -20});
  main.set_tag("MainCamera");
  main.transform().set_euler({55, 0, 0});
  main.add_component<ff::Camera>();
  // This object has no ff::Camera: a bar with cam set needs only its transform.
  ff::SceneObject& side = w.make("Side Camera", nullptr, {10, 5, 0});
  side.transform().set_euler({20, -70, 0});

  ff::SceneObject& set_one = w.make("BarA", nullptr, {3, 2, 4});
  set_one.add_component<Billboard>().cam = side;
  ff::SceneObject& unset_one = w.make("BarB", nullptr, {-3, 2, 4});
  unset_one.add_component<Billboard>();
  w.frame();
  for (auto [bar, cam] : {std::pair{&set_one, &side}, std::pair{&unset_one, &main}}) {
    SCOPED_TRACE(bar->name());
    // The bar copies the camera's direction instead of pointing at its position, so bars in
    // different places face alike.
    EXPECT_LT((bar->transform().forward() - cam->transform().forward()).length(), 1e-4f);
    EXPECT_NEAR(bar->transform().right().y, 0, 1e-5f) << "upright: no roll against world up";
    EXPECT_EQ(bar->transform().position(), bar == &set_one ? (ff::Vec3{3, 2, 4}) : (ff::Vec3{-3, 2, 4}));
  }
  // The camera turns: the bars follow in the same frame (after every update).
  side.transform().set_euler({10, 45, 0});
  w.frame();
  EXPECT_LT((set_one.transform().forward() - side.transform().forward()).length(), 1e-4f);
  // The main camera switched off: a bar without cam turns to the camera still on.
  ff::SceneObject& backup = w.make("Backup Camera", nullptr, {0, 10, 10});
  backup.transform().set_euler({30, 180, 0});
  // It has no MainCamera tag, so the fallback cannot depend on one.
  backup.add_component<ff::Camera>();
  main.set_active(false);
  w.frame();
  EXPECT_LT((unset_one.transform().forward() - backup.transform().forward()).length(), 1e-4f);
  // A camera object that is gone leaves the bar as it is and says so once.
  side.destroy();
  w.frames(3);
  EXPECT_EQ(log.lines().size(), 1u) << log.all_text();
  EXPECT_TRUE(log.has(ff::LogLevel::Error, "its cam object is gone")) << log.all_text();
}

TEST(Billboards, KeepFacingTheCameraUnderATurningParentAndAfterBeingTurnedByOthers) {
  // A bar whose facing and parents have not changed sets nothing; every change of either, or
  // of the bar's own turn, must still bring it back to the camera's facing.
  ArenaWorld w;
  ff::SceneObject& camera = w.make("Main Camera", nullptr, {0, 30, -20});
  camera.set_tag("MainCamera");
  camera.transform().set_euler({55, 0, 0});
  camera.add_component<ff::Camera>();
  ff::SceneObject& rig = w.make("Rig", nullptr, {0, 1, 0});
  // Holder, Root and Bar form three levels, so a turn can come from the grandparent, the parent or
  // the bar itself.
  ff::SceneObject& holder = w.make("Holder", nullptr, {2, 0, 1});
  ff::SceneObject& root = w.make("Root", &holder);
  ff::SceneObject& bar = w.make("Bar", &root, {0, 2.6f, 0});
  bar.add_component<Billboard>();
  auto faces_camera = [&] { return (bar.transform().forward() - camera.transform().forward()).length() < 1e-4f; };
  w.frame();
  ASSERT_TRUE(faces_camera());
  // The changes add up and their order matters: turning the rig affects the camera only because
  // the step before made it the parent, and the last two steps take the bar out from under parents
  // that are already turned.
  const std::function<void()> changes[] = {
      [&] { holder.transform().set_euler({0, 37, 0}); },
      [&] { root.transform().set_local_euler({0, -80, 0}); },
      [&] { bar.transform().set_euler({0, 10, 0}); },
      [&] { camera.transform().set_euler({40, 20, 0}); },
      [&] { camera.set_parent(&rig, false); },  // the camera's parent turns it from then on
      [&] { rig.transform().set_euler({0, -30, 0}); },
      [&] { bar.set_parent(&holder); },
      [&] { bar.set_parent(nullptr); },
  };
  for (size_t i = 0; i < std::size(changes); ++i) {
    SCOPED_TRACE(i);
    changes[i]();
    w.frame();
    EXPECT_TRUE(faces_camera());
    // Compared for exact equality: two idle frames must not alter even the last bits.
    const ff::Quat turned = bar.transform().local_rotation();
    w.frames(2);
    EXPECT_EQ(bar.transform().local_rotation(), turned) << "nothing changed: the same turn";
  }
}

TEST(CameraDepth, TheFlagsReachTheCameraWhenTheComponentIsCreated) {
  for (int32_t flags : {0, 1, 3, 7}) {
    SCOPED_TRACE(flags);
    ArenaWorld w;
    ff::SceneObject& o = w.make("Camera");
    ff::Camera& camera = o.add_component<ff::Camera>();
    // While the object is inactive, creation is put off and the flags can be set first; activation
    // then hands them to the camera at once.
    o.set_active(false);
    CameraDepthTextureMode& m = o.add_component<CameraDepthTextureMode>();
    m.set_depth_texture_mode(flags);
    o.set_active(true);  // created now
    EXPECT_EQ(static_cast<int32_t>(camera.depth_texture_mode()), flags);
  }
}

TEST(CameraDepth, LoadChecksRefuseUnknownFlagsAndAMissingCamera) {
  struct Case {
    int32_t flags;
    bool camera;
    const char* expected;
  } cases[] = {{8, true, "depthTextureMode"}, {-1, true, "depthTextureMode"}, {2, false, "needs a Camera"}};
  // Flags of 2 raise no complaint of their own, so the third case isolates the missing camera; -1
  // has every bit set, unknown ones included.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    ArenaWorld w;
    ff::SceneObject& o = w.make("Camera");
    o.set_active(false);
    if (c.camera) o.add_component<ff::Camera>();
    CameraDepthTextureMode& m = o.add_component<CameraDepthTextureMode>();
    m.set_depth_texture_mode(c.flags);
    EXPECT_TRUE(reports(type_check(m), c.expected));
  }
}

}  // namespace
}  // namespace game::test
