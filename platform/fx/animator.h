// Animation controllers: named trigger and boolean parameters that game code sets and the
// client reads to choose what to show, plus animation events that call game routines at set
// moments of a clip.
//
// Parameters are declared in scene data ({"name": "Run", "kind": "Bool"}); using a name that is
// not declared, or a bool as a trigger, throws ContractError naming the animator and the name.
// A trigger stays set from set_trigger() until consume() takes it or the next animation step
// (step 7 of the frame) has seen it; trigger_count() counts every firing since creation.
//
// Events make a blow land on the right frame: an event names a bool parameter, a clip length,
// a time in that clip, and a routine of a component on the animator's own object. While the
// parameter holds, the clip loops from 0 (starting at the first animation step that sees the
// parameter true), and every time the clip passes the event's time the routine runs
// (in step 7, on the main thread). When the parameter is false the clip stops and starts from 0
// when it holds again. A frame that covers several loops runs the routine once per loop.
// Routines are checked when the scene loads (component present on the object, routine declared).
// Pitfalls:
//  - The clip time advances by whole frames: an event at 0.5 s fires on the first frame whose
//    step covers 0.5 s of clip time, never before.
//  - Routines of a disabled component, or on an inactive object, are skipped.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>
#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/fx/stepped_list.h"

namespace ff {

enum class AnimatorParameterKind { Trigger, Bool };

struct AnimatorParameter {
  std::string name;
  AnimatorParameterKind kind = AnimatorParameterKind::Bool;
  bool initial = false;  // bools only: the value at creation
  static void describe(RecordBuilder<AnimatorParameter>& r);
};

struct AnimationEvent {
  std::string parameter;   // a Bool parameter: the clip plays while it holds
  float clip_length = 1;   // seconds, > 0
  float time = 0;          // seconds into the clip, 0 <= time < clip_length
  std::string component;   // type name of a component on the animator's object
  std::string routine;     // one of that component's routines
  static void describe(RecordBuilder<AnimationEvent>& r);
};

class Animator final : public Component {
 public:
  FF_COMPONENT(Animator)
  static void describe(TypeBuilder<Animator>& t);

  // --- designer fields ---
  std::vector<AnimatorParameter> parameters;
  std::vector<AnimationEvent> events;

  // --- parameters ---
  void set_trigger(std::string_view name);
  void reset_trigger(std::string_view name);
  bool consume(std::string_view name);           // true (and cleared) when the trigger was set
  bool trigger_set(std::string_view name) const;
  uint32_t trigger_count(std::string_view name) const;
  void set_bool(std::string_view name, bool value);
  bool get_bool(std::string_view name) const;
  bool has_parameter(std::string_view name) const;

  // Step 7: runs due events, then clears the triggers. Called by the effects module, which
  // steps only live (active and enabled) animators.
  void advance(float dt);

  void on_create() override;
  void on_enable() override;
  void on_disable() override;
  void on_destroy() override;

 private:
  friend class SteppedList<Animator>;
  struct ParameterState {
    bool value = false;  // bool value, or trigger set
    uint32_t count = 0;  // trigger firings
  };
  struct ClipState {
    bool running = false;
    double time = 0;
  };
  // Index of a declared parameter of the given kind; ContractError otherwise. `use` names the
  // call for the message.
  size_t index_of(std::string_view name, AnimatorParameterKind kind, const char* use) const;
  // State follows the declared lists even when code set parameters before on_create ran.
  void ensure_state() const;
  void fire(const AnimationEvent& e);

  void note_bools() const;  // recomputes bools_held_
  // Tells the module's list whether the next step has anything to do.
  void note_busy() const;

  mutable std::vector<ParameterState> state_;  // parallel to parameters
  std::vector<ClipState> clips_;               // parallel to events
  // What advance has to do at all: an animator with no bool held, no clip running and no
  // trigger set (a walking enemy's) is stepped without reading its lists.
  // Such an animator rests in the module's list and is not stepped at all until a parameter is
  // set; a parameter declared at run time is taken up at the animator's next use.
  mutable bool bools_held_ = false;
  bool clips_running_ = false;
  bool triggers_set_ = false;
  mutable StepPlace<Animator> step_place_;
};

}  // namespace ff
