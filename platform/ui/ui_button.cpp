/*
 * Describes a control's bindings for scene data and runs them when it is pressed. The validator
 * and press() make the same lookup by name, from target to component to routine, since a binding
 * that held at load can fail later, when objects have been destroyed.
 */
#include "platform/ui/ui_button.h"
#include "platform/services/log.h"
#include "platform/ui/ui_rect.h"

namespace ff {

void UIAction::describe(RecordBuilder<UIAction>& r) {
  r.field("target", &UIAction::target);
  r.field("component", &UIAction::component);
  r.field("routine", &UIAction::routine);
}

void UIButton::describe(TypeBuilder<UIButton>& t) {
  t.field("actions", &UIButton::actions);
  t.field("interactable", &UIButton::interactable);
  t.state("presses", &UIButton::presses_);
  t.validate([](const UIButton& b, Validation& v) {
    if (!b.object().get_component<UIRect>()) v.error("", "A UI control needs a UIRect on the same object to have a place on the screen.");
    for (size_t i = 0; i < b.actions.size(); ++i) {
      const UIAction& a = b.actions[i];
      // Entry 2 without a target is reported at "actions/2/target".
      const std::string at = "actions/" + std::to_string(i) + "/";
      SceneObject* target = a.target.get();
      if (!target) {
        v.error(at + "target", "The control's action names no object.");
        continue;
      }
      const Component* c = target->component_named(a.component);
      if (!c)
        v.error(at + "component", "\"" + target->path() + "\" has no component \"" + a.component + "\" for the control to call.");
      else if (!c->type().find_routine(a.routine))
        v.error(at + "routine", "Component \"" + a.component + "\" has no routine \"" + a.routine + "\".");
    }
  });
}

bool UIButton::press() {
  if (!can_press()) return false;
  // Counted before the actions run, so a routine that reads press_count() sees this press
  // included.
  ++presses_;
  // Copied: a routine may change this control's bindings (or destroy its screen).
  const std::vector<UIAction> actions_now = actions;
  for (const UIAction& a : actions_now) {
    // Looked up anew for each action, as an earlier routine may have destroyed the target; a null
    // passes down the chain to the test of r.
    SceneObject* target = a.target.get();
    Component* c = target ? target->component_named(a.component) : nullptr;
    const RoutineInfo* r = c ? c->type().find_routine(a.routine) : nullptr;
    if (!r) {
      log().error("ui", "Control \"" + object().path() + "\" cannot call " + a.component + "." + a.routine +
                            (target ? " on \"" + target->path() + "\": the component or routine is missing." : ": its target object is gone."));
      continue;
    }
    r->call(*c);
  }
  // True even when bindings were skipped: it tells that the control could be pressed, not that a
  // routine ran.
  return true;
}

}  // namespace ff
