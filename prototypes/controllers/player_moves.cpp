#include "prototypes/controllers/player_moves.h"

#include <cmath>
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/math/functions.h"
#include "platform/services/log.h"

namespace game {

void PlayerMoves::describe(ff::TypeBuilder<PlayerMoves>& t) {
  t.field("m_player", &PlayerMoves::m_player);
  t.field("cam", &PlayerMoves::cam);
  t.state("rotX", &PlayerMoves::rotX);
  t.state("rotY", &PlayerMoves::rotY);
  t.state("origRot", &PlayerMoves::origRot);
  t.field("rotSpeed", &PlayerMoves::rotSpeed);
  t.field("dir", &PlayerMoves::dir);
  t.validate([](const PlayerMoves& p, ff::Validation& v) {
    if (!p.m_player.is_set()) v.error("m_player", "The drag rotation needs the object it turns.");
    if (!std::isfinite(p.rotSpeed)) v.error("rotSpeed", "The rate factor must be a finite number.");
    if (!std::isfinite(p.dir)) v.error("dir", "The sign factor must be a finite number.");
  });
}

void PlayerMoves::on_start() {
  const ff::Vec3 e = m_player->transform().euler();
  // The engine reads angles in 0..360; the pitch clamp works on -180..180, or a player placed
  // tilted down by 10 degrees (read as 350) would snap up to 30 at the first drag step.
  rotX = ff::delta_angle(0, e.x);
  rotY = e.y;
  origRot = e;
}

void PlayerMoves::on_fixed_step() {
  const ff::InputSnapshot& input = engine().service<ff::Input>().snapshot();
  const float dt = engine().fixed_delta_time();
  for (const ff::Touch& t : input.touches()) drag_step(t, dt);
}

void PlayerMoves::touchControl() {
  const ff::InputSnapshot& input = engine().service<ff::Input>().snapshot();
  if (input.touch_count() == 1) drag_step(input.touch(0), engine().delta_time());
  if (input.mouse_down(0)) ff::log().info("controllers", "Mouse0");
}

void PlayerMoves::drag_step(const ff::Touch& t, float dt) {
  switch (t.phase) {
    case ff::TouchPhase::Began:
      initTouch = t;
      break;
    case ff::TouchPhase::Moved:
      // Left to right, as the rate is defined: distance, then time, then the two factors.
      rotX = rotX - (initTouch.position.y - t.position.y) * dt * rotSpeed * dir;
      rotY = rotY + (initTouch.position.x - t.position.x) * dt * rotSpeed * dir;
      rotX = ff::clamp(rotX, -kPitchLimit, kPitchLimit);
      m_player->transform().set_euler({rotX, rotY, 0});
      break;
    case ff::TouchPhase::Ended:
      initTouch = ff::Touch{};
      break;
    case ff::TouchPhase::Stationary:
    case ff::TouchPhase::Canceled:
      break;
  }
}

}  // namespace game
