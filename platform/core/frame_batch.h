// FrameBatch: the frames of many components of one kind, done in one pass once a frame instead
// of one on_frame call each.
//
// A component names its batch (Component::run_frames_in, from its on_create) and from then on
// the frame walk never calls or reads it: while it is live it is a member of the batch, and once
// a frame, at the place in the on_frame walk where the first member due that frame would have
// been called, the engine runs the batch (run()), which does every due member's frame. So a
// crowd costs the walk nothing per member, and the batch may keep what its pass reads of each
// member in arrays of its own, beside the members' slots (told as members join, leave and move).
//
// What the walk promised its components, a batch keeps for its members:
//  - members are visited in the order they became live, the order the walk would call them in;
//  - a member is due once its on_start has run, from the first frame the walk would have called
//    it (one that becomes live during a frame's walk waits for the next frame);
//  - one that stops (disabled, deactivated, destroyed) before its turn is not visited, even in
//    the middle of the run: due() says so from a packed byte, without reading the member;
//  - a member's failure is logged as that member's on_frame failure (report_failure, with its
//    type and object path, and in strict mode rethrown at the end of the frame); the others go on.
// What it changes: all members' frames happen at the one place, so a component walked between
// two members sees both done, and one that stops a member there no longer saves it this frame.
// A batch suits members whose frames do not depend on one another or on components walked
// among them. A batch lives at least as long as the components that name it (an engine's
// class-wide value does); one that goes first leaves its members without frames.
#pragma once
#include <cstdint>
#include <exception>
#include "platform/core/walk_list.h"

namespace ff {

class Component;
class Engine;

class FrameBatch {
 public:
  FrameBatch() = default;
  virtual ~FrameBatch();
  FrameBatch(const FrameBatch&) = delete;
  FrameBatch& operator=(const FrameBatch&) = delete;

  // Live members, due or waiting for their on_start.
  size_t member_count() const { return members_.count(); }

 protected:
  // One frame of every due member, in slot order. The engine calls it at most once a frame.
  virtual void run(Engine& engine) = 0;
  // A member came at `slot` (always one past the last), left `slot` (a hole from now on), or
  // moved down from `from` to `to` as holes are squeezed out between frames (lowest first; the
  // slots from `count` on are gone after squeezed(count)).
  virtual void joined(uint32_t /*slot*/) {}
  virtual void left(uint32_t /*slot*/) {}
  virtual void moved(uint32_t /*from*/, uint32_t /*to*/) {}
  virtual void squeezed(uint32_t /*count*/) {}

  // In run(): the slots to visit this frame are [0, run_size()); members that join meanwhile
  // are past it. due(slot) is the member there when its frame is due now, else null (a hole, a
  // member that stopped, one waiting for its start). member_at(slot) is whatever is there, for
  // asking for memory ahead, never to be run.
  uint32_t run_size() const { return run_size_; }
  Component* due(uint32_t slot) const { return members_.awake(slot); }
  Component* member_at(uint32_t slot) const { return members_.items()[slot]; }
  // From a catch block in run(): logs `error` as `member`'s on_frame failure.
  void report_failure(const Component& member, std::exception_ptr error);

 private:
  friend struct EngineAccess;
  Engine* engine_ = nullptr;  // the members' engine, from the first member on
  WalkList members_;          // resting: waiting for its on_start (holes are resting too)
  uint32_t run_size_ = 0;
  uint32_t lead_ = 0;         // in this frame's walk, no member below this slot is due
  bool pending_ = false;      // this frame's walk has yet to run it
};

}  // namespace ff
