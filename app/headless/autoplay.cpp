#include "app/headless/autoplay.h"

#include "arena/top_down_player.h"
#include "forge/game_controller.h"
#include "platform/core/engine.h"
#include "platform/services/log.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_rect.h"

namespace ff::app {

namespace {

constexpr double kReadScreen = 0.8;    // seconds a person looks at a win or fail screen
constexpr double kPressTakes = 1.0;    // seconds for a pressed control to change the scene
constexpr int kControlPresses = 3;

// The routines of the screens that end a level, in the order they are looked for.
constexpr const char* kScreenRoutines[] = {"next", "retry"};

}  // namespace

void AutoplayPlayer::before_frame(Host& host) {
  Engine& engine = host.engine();
  if (!hand_) hand_.emplace(host.input());
  const double now = host.time();
  // A person looks at the screen a few times a second, not every frame; it also keeps the
  // player's share of a headless run small.
  if (now < next_look_) return;
  next_look_ = now + kLookEvery;

  // Which scene is open, and is it a new visit (a reopened arena is a new one too)? The object
  // that runs the visit is kept while it lives, so the scene is searched only when it changes.
  game::GameController* forge = place_ == Place::Forge ? forge_runner_.get() : nullptr;
  game::TopDownPlayer* avatar = place_ == Place::Arena ? arena_runner_.get() : nullptr;
  if (!forge && !avatar) {
    forge = engine.find_component<game::GameController>();
    avatar = forge ? nullptr : engine.find_component<game::TopDownPlayer>();
  }
  const Place place = forge ? Place::Forge : avatar ? Place::Arena : Place::Other;
  const bool new_visit = place != place_ || engine.scene_index() != visit_scene_ ||
                         (forge && forge_runner_.get() != forge) || (avatar && arena_runner_.get() != avatar);
  if (new_visit) {
    hand_->release();
    place_ = place;
    visit_scene_ = engine.scene_index();
    forge_runner_ = forge;
    arena_runner_ = avatar;
    visit_opened_ = now;
    forge_.reset();
    arena_.reset();
    control_routine_.clear();
    if (place == Place::Forge) forge_.emplace();
    if (place == Place::Arena) arena_.emplace();
  }
  if (now - visit_opened_ > kVisitLimit)
    throw AutoplayError("scene " + std::to_string(engine.scene_index()) + " \"" + engine.scene_name() +
                        "\" has been open for " + std::to_string(static_cast<int>(kVisitLimit)) +
                        " s of game time without the game moving on");
  if (engine.scene_change_pending()) return;

  press_screen_control(host, now);
  if (!control_routine_.empty()) return;  // a screen that ends the level is up: nothing else to do
  if (forge_) {
    forge_->act(engine, *forge, *hand_, dice_, now, visit_opened_);
    if (!forge_->choice().empty()) last_choice_ = forge_->choice();
  }
  if (arena_) {
    const Vec2 screen{static_cast<float>(host.config().screen_width), static_cast<float>(host.config().screen_height)};
    arena_->act(engine, *avatar, *hand_, screen, now, visit_opened_);
  }
}

void AutoplayPlayer::press_screen_control(Host& host, double now) {
  Engine& engine = host.engine();
  UIButton* control = nullptr;
  std::string routine;
  for (const char* r : kScreenRoutines)
    if ((control = control_for(engine, r))) {
      routine = r;
      break;
    }
  if (!control) {
    control_routine_.clear();
    return;
  }
  if (routine != control_routine_) {
    hand_->release();  // let go of the stick: the next touch is for the control
    control_routine_ = routine;
    control_seen_at_ = now;
    control_presses_ = 0;
    return;
  }
  const double due = control_presses_ == 0 ? control_seen_at_ + kReadScreen : control_pressed_at_ + kPressTakes;
  if (now < due) return;
  if (control_presses_ >= kControlPresses)
    throw AutoplayError("pressing the control \"" + control->object().path() + "\" (bound to " + routine + ") " +
                        std::to_string(kControlPresses) + " times did not move the game on");
  const UIRect* rect = control->object().get_component<UIRect>();
  if (!rect) throw AutoplayError("the control \"" + control->object().path() + "\" has no screen rectangle to press");
  const Vec2 at = rect->screen_rect().center();
  log().info("autoplay", "press \"" + control->object().path() + "\" (" + routine + ") at " + point_text(at));
  hand_->tap(at);
  ++control_presses_;
  control_pressed_at_ = now;
}

}  // namespace ff::app
