/*
 * Sorts a script's records into two queues, one by frame and one by time, and before each frame
 * pushes what has fallen due from both into the host's Input. The queue cursors only move forward,
 * so a record applies at most once and before_frame must be called with rising frames. Names are
 * resolved at that moment, against the running scene, and a failure leaves as a ScriptError.
 */
#include "app/headless/script_player.h"

#include <algorithm>

#include "app/headless/screen_position.h"
#include "app/headless/trace.h"
#include "platform/core/engine.h"
#include "platform/core/errors.h"
#include "platform/input/input.h"

namespace ff::app {

namespace {

// Merges several lambdas into one callable, from which std::visit picks by event type. An event
// type that no lambda accepts is a compile error.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace

ScriptPlayer::ScriptPlayer(Script script) : script_(std::move(script)) {
  const auto& records = script_.records;
  for (size_t i = 0; i < records.size(); ++i) (records[i].frame ? by_frame_ : by_time_).push_back(i);
  std::stable_sort(by_frame_.begin(), by_frame_.end(), [&](size_t a, size_t b) { return *records[a].frame < *records[b].frame; });
  std::stable_sort(by_time_.begin(), by_time_.end(), [&](size_t a, size_t b) { return *records[a].time < *records[b].time; });
}

void ScriptPlayer::before_frame(Host& host) {
  const uint64_t frame = host.next_frame();
  // The game time the trace will stamp on this frame, with the delta in force before it.
  const double frame_time = trace_time(host.time() + host.frame_delta());
  std::vector<size_t> due;
  // The test is "at or before", not "equal", so records for frames already past still apply at the
  // first call.
  for (; next_by_frame_ < by_frame_.size() && *script_.records[by_frame_[next_by_frame_]].frame <= frame; ++next_by_frame_)
    due.push_back(by_frame_[next_by_frame_]);
  for (; next_by_time_ < by_time_.size() && *script_.records[by_time_[next_by_time_]].time <= frame_time; ++next_by_time_)
    due.push_back(by_time_[next_by_time_]);
  // The indices are positions in the file, so sorting them interleaves both queues: frame record 5
  // and time record 2 apply as 2, then 5.
  std::sort(due.begin(), due.end());  // file order
  for (size_t i : due) apply(host, script_.records[i]);
}

void ScriptPlayer::apply(Host& host, const ScriptRecord& record) {
  // The due records were already chosen with the old delta, so a new one cannot change what
  // applies at this frame.
  if (record.dt) host.set_frame_delta(*record.dt);
  for (const ScriptEvent& event : record.events) apply_event(host, record, event);
}

void ScriptPlayer::apply_event(Host& host, const ScriptRecord& record, const ScriptEvent& event) {
  Input& input = host.input();
  auto fail = [&](const std::string& message) { throw ScriptError(script_.source, record.line, message); };
  std::visit(
      Overloaded{
          [&](const PointerEvent& e) {
            // The move goes first so that the press or release happens at the event's position.
            input.push(InputEvent::mouse_move(e.position));
            if (e.phase != PointerEvent::Phase::Move)
              input.push(InputEvent::mouse_button(0, e.phase == PointerEvent::Phase::Down));
          },
          [&](const MouseButtonEvent& e) { input.push(InputEvent::mouse_button(e.button, e.down)); },
          [&](const TouchEvent& e) { input.push(InputEvent::touch(e.id, e.phase, e.position)); },
          [&](const AxisEvent& e) { input.push(InputEvent::axis(e.name, e.value)); },
          [&](const ButtonEvent& e) {
            // The lookup's value is unused; it is made because an undefined button throws, and
            // that becomes an error naming the script line.
            try {
              (void)input.snapshot().button(e.name);
            } catch (const ContractError&) {
              fail("no virtual button \"" + e.name + "\" is defined");
            }
            input.push(InputEvent::virtual_button(e.name, e.down));
          },
          [&](const KeyEvent& e) { input.push(InputEvent::key(e.name, e.down)); },
          [&](const PlatformEvent& e) { input.set_platform(e.platform); },
          [&](const PressObjectEvent& e) {
            const SceneObject* object = host.engine().find(e.path);
            if (!object) fail("press_object: there is no object \"" + e.path + "\" in the scene");
            // `fail` throws, so the object is known to exist from here on.
            if (!object->active_in_hierarchy())
              fail("press_object: \"" + e.path + "\" is not active at frame " + std::to_string(host.next_frame()));
            std::string why;
            auto position = screen_position_of(host.engine(), *object, why);
            if (!position) fail("press_object: \"" + e.path + "\" has no screen position: " + why);
            input.tap(*position);
          },
      },
      event);
}

}  // namespace ff::app
