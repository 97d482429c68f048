// EnemyChase: the chase of every enemy of one engine, stepped in one pass per frame.
//
// An enemy's chase (turn toward the avatar, step toward it while it may walk) reads only the
// avatar's position and its own moving object and writes only that object, so the chases of
// one frame do not depend on one another. Called one by one from the frame walk, each chase
// waited on its own chain of square roots and divisions and on its object's memory; stepped
// together in one loop they overlap. The first enemy the frame walk reaches steps every enemy
// of the engine; the others find their chase done. Enemies join when they start (and again
// each time they come back live) and leave when they stop, so the pass steps exactly the
// enemies the walk would call, in the order they became live.
//
// Pitfalls:
//  - A component whose on_frame runs between two enemies sees every enemy already stepped,
//    where the walk alone would have shown it the later ones not yet stepped; one that stops
//    an enemy there no longer saves it this frame's step. Nothing in the game reads or moves
//    enemies or the avatar in on_frame (the avatar moves in its fixed step).
//  - Every enemy reads where it stands before any of its chunk is set, so enemies that share a
//    moving object (or move one another's) would each start from the frame's old placement,
//    where the walk let the later one start from the earlier one's result. The game's enemies
//    each move their own holder.
//  - An enemy whose chase throws (its transform given a number that is not finite) is left
//    as it was and stepped again by its own on_frame, so the failure is reported as that
//    enemy's, where the walk would have reported it, and the others go on.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ff {
class Engine;
}

namespace game {

class EnemyHealth;

class EnemyChase {
 public:
  static constexpr uint32_t kNoSlot = UINT32_MAX;

  // The engine's one pass (made on first use, kept for the engine's life).
  static EnemyChase& of(ff::Engine& engine);

  void join(EnemyHealth& enemy);   // stepped from the next pass on, after those who joined before
  void leave(EnemyHealth& enemy);  // at once; nothing if it is not a member
  // The first call of each engine frame steps every member with the frame's delta; later
  // calls in the same frame do nothing.
  void step_all(ff::Engine& engine);
  // Its chase failed in this frame's pass and was left to its own on_frame.
  bool must_step_alone(const EnemyHealth& enemy) const;
  std::size_t size() const { return members_.size() - holes_; }

 private:
  void compact();  // squeezes out the holes left by leavers once they are a quarter
  std::vector<EnemyHealth*> members_;  // holes (null) where members left
  // Beside each member: where its moving object's transform and its reference's table slot
  // were last frame, read ahead of the member's turn (a stale address only costs a useless read).
  struct Ahead {
    const void* transform = nullptr;
    const void* slot = nullptr;
  };
  std::vector<Ahead> ahead_;
  std::size_t holes_ = 0;
  std::vector<const EnemyHealth*> failed_;  // this frame's
  uint64_t stepped_frame_ = UINT64_MAX;
};

}  // namespace game
