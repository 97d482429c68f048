// UI controls: pressing one calls named routines of named components on named objects, bound in
// scene data, e.g. the win screen's control calling `next` of the level controller:
//   {"type": "UIButton", "actions": [{"target": "Arena/Level", "component": "EnemyCtrl", "routine": "next"}]}
// Each binding is checked when the scene loads: the target is set, carries the component, and
// the component declares the routine (reflection). A UIRect on the same object is required.
//
// A press is a pointer that goes down inside the control's rectangle and comes up inside it
// again (a touch of any finger, or the primary mouse button), on the topmost control under the
// pointer where it went down; the UI module detects presses (ui_module.h). press() does the
// same for tools and the headless helper, under the same rule that only a shown, enabled,
// interactable control can be pressed.
// Pitfall: a binding whose target object was destroyed at run time is skipped with an error on
// the log (tag "ui"); the other bindings still run.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "platform/core/component.h"
#include "platform/core/reflection.h"

namespace ff {

struct UIAction {
  ObjectRef target;
  std::string component;  // type name of a component on target
  std::string routine;    // one of its routines
  static void describe(RecordBuilder<UIAction>& r);
};

class UIButton final : public Component {
 public:
  FF_COMPONENT(UIButton)
  static void describe(TypeBuilder<UIButton>& t);

  // --- designer fields ---
  std::vector<UIAction> actions;  // run in order
  bool interactable = true;

  // Runs the actions when the control can be pressed (shown, enabled, interactable); returns
  // whether it was pressed.
  bool press();
  bool can_press() const { return interactable && active_and_enabled(); }
  int32_t press_count() const { return presses_; }

 private:
  int32_t presses_ = 0;
};

}  // namespace ff
