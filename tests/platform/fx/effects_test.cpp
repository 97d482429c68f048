// Camera shake, self-removing effects, animation players, scene lines and debug lines.
#include <gtest/gtest.h>
#include "platform/core/errors.h"
#include "platform/fx/animation_player.h"
#include "platform/fx/camera_shake.h"
#include "platform/fx/debug_draw.h"
#include "platform/fx/lifetime.h"
#include "platform/fx/scene_line.h"
#include "tests/support/modules_fixture.h"

namespace ff {
namespace {

TEST(CameraShake, ShakesForItsDurationAndPutsTheCameraBack) {
  test::ModulesEngine t;
  SceneObject& cam = t.engine.create_object("Camera");
  cam.transform().set_local_position({1, 2, 3});
  SceneObject& player = t.engine.create_object("Shake");
  CameraShake& shake = player.add_component<CameraShake>();
  shake.target = ObjectRef(cam);
  shake.duration = 0.5f;
  shake.amplitude = 0.3f;
  shake.play();
  float largest = 0;
  // Twenty frames of 0.02 s make 0.4 s, short of the 0.5 s duration, so the shake is still running
  // after the loop.
  for (int i = 0; i < 20; ++i) {
    t.run_frames(1, 0.02f);
    cam.transform().set_local_position(cam.transform().local_position() + Vec3{0.01f, 0, 0});  // a follow script moving it meanwhile
    // After i + 1 moves the unshaken x is 1 + 0.01 * (i + 1), so the distance measures the shake's
    // offset alone.
    largest = std::max(largest, distance(cam.transform().local_position(), Vec3{1 + 0.01f * (i + 1), 2, 3}));
  }
  EXPECT_TRUE(shake.is_playing());
  EXPECT_GT(largest, 0.05f);
  EXPECT_LE(largest, 0.3f + 1e-4f);
  // Takes the total to 0.6 s, past the duration.
  t.run_frames(10, 0.02f);
  EXPECT_FALSE(shake.is_playing());
  Vec3 p = cam.transform().local_position();
  // 1 + 20 * 0.01 = 1.2. Putting back a position saved at play() would give 1, so the shake has to
  // take away its own offset instead.
  EXPECT_NEAR(p.x, 1.2f, 1e-4f) << "the other script's movement is kept";
  EXPECT_NEAR(p.y, 2, 1e-4f);
  EXPECT_NEAR(p.z, 3, 1e-4f);
}

TEST(CameraShake, StoppingMidShakeRestoresAtOnce) {
  test::ModulesEngine t;
  SceneObject& cam = t.engine.create_object("Camera");
  CameraShake& shake = cam.add_component<CameraShake>();  // no target: shakes its own object
  shake.play();
  t.run_frames(3, 0.02f);
  EXPECT_NE(cam.transform().local_position(), Vec3{});
  // No frame runs between stop() and the check: the offset is removed inside the call.
  shake.stop();
  EXPECT_EQ(cam.transform().local_position(), Vec3{});
}

TEST(Lifetime, DestroysItsObjectAfterItsSeconds) {
  test::ModulesEngine t;
  SceneObject& fx = t.engine.create_object("Puff");
  fx.set_active(false);  // set up first, as a load or a clone does
  fx.add_component<Lifetime>().seconds = 0.5f;
  fx.set_active(true);
  // The handle turns false once the object is destroyed, so it can be tested when the reference fx
  // may no longer be used.
  ObjectRef ref(fx);
  // The half second ends between the 29th and the 31st frame of default length.
  t.run_frames(29);
  EXPECT_TRUE(ref);
  t.run_frames(2);
  EXPECT_FALSE(ref);
}

TEST(AnimationPlayer, SwitchingOnPlaysAndOffStopsAndRestores) {
  test::ModulesEngine t;
  SceneObject& o = t.engine.create_object("Item");
  o.set_active(false);
  AnimationPlayer& a = o.add_component<AnimationPlayer>();
  a.clip_length = 1;
  // Keys hold a time, a position and Euler angles in degrees. The positions are offsets from where
  // the object stands, as the x of 5 checked below shows.
  a.keys = {{0, {0, 0, 0}, {0, 0, 0}}, {0.5f, {0, 2, 0}, {0, 90, 0}}, {1, {0, 0, 0}, {0, 0, 0}}};
  o.transform().set_local_position({5, 0, 0});
  a.set_enabled(false);
  o.set_active(true);
  EXPECT_FALSE(a.is_playing());

  a.set_enabled(true);  // switched on: plays from the start
  EXPECT_TRUE(a.is_playing());
  // 0.25 s is halfway between the keys at 0 and 0.5, so y is halfway from 0 to 2.
  t.run_frames(1, 0.25f);
  EXPECT_NEAR(o.transform().local_position().y, 1, 1e-5f);
  EXPECT_NEAR(o.transform().local_position().x, 5, 1e-5f);
  // Switching off takes the clip's offset and rotation away at once, without waiting for a frame.
  a.set_enabled(false);
  EXPECT_FALSE(a.is_playing());
  EXPECT_NEAR(o.transform().local_position().y, 0, 1e-5f);
  EXPECT_NEAR(angle_between(o.transform().local_rotation(), Quat{}), 0, 1e-3f);

  a.set_enabled(true);
  // 1.25 s runs past the clip length of 1.
  t.run_frames(5, 0.25f);
  EXPECT_FALSE(a.is_playing()) << "a non-looping clip ends";
  // An ended clip can be started again while the component stays enabled.
  a.play();
  EXPECT_TRUE(a.is_playing());
}

TEST(SceneLine, PointsShowAndHide) {
  test::ModulesEngine t;
  SceneLine& l = t.engine.create_object("Laser").add_component<SceneLine>();
  l.set_point(0, {1, 2, 3});
  l.set_point(1, {4, 5, 6});
  EXPECT_EQ(l.point(1), (Vec3{4, 5, 6}));
  l.hide();
  EXPECT_FALSE(l.shown());
  l.show();
  EXPECT_TRUE(l.shown());
  // The line has points 0 and 1 here; index 2 throws and leaves the stored points as they were.
  EXPECT_THROW(l.set_point(2, {}), ContractError);
  EXPECT_EQ(l.point(0), (Vec3{1, 2, 3}));
}

TEST(DebugDraw, LinesLastTheirDurationAndAtLeastOneFrame) {
  test::ModulesEngine t;
  DebugDraw& dd = t.engine.service<DebugDraw>();
  t.run_frames(1);
  dd.line({0, 0, 0}, {0, 0, 1}, {0, 1, 0, 1});        // this frame only
  dd.line({0, 0, 0}, {1, 0, 0}, {1, 0, 0, 1}, 0.1f);  // 0.1 s
  dd.line({0, 0, 0}, {NAN, 0, 0});                    // dropped
  // Lines are listed as soon as they are added, and the one with a NaN end was refused by the call
  // itself.
  EXPECT_EQ(dd.lines().size(), 2u);
  t.run_frames(1);
  EXPECT_EQ(dd.lines().size(), 1u);
  // Seven frames have now passed since the lines were added, more than the 0.1 s the second one
  // was given.
  t.run_frames(6);
  EXPECT_EQ(dd.lines().size(), 0u);
}

}  // namespace
}  // namespace ff
