// EnemyChase: the chase of every enemy of one engine, stepped in one pass per frame.
//
// An enemy's chase (turn toward the avatar, step toward it while it may walk) reads only the
// avatar's position and its own moving object and writes only that object, so the chases of
// one frame do not depend on one another. Called one by one from the frame walk, each chase
// waited on its own chain of square roots and divisions and on its object's memory; stepped
// together in one loop they overlap. So the enemies are the members of this frame batch
// (platform/core/frame_batch.h): the frame walk neither calls nor reads them, and once a frame,
// where the first of them would have been called, the pass steps them all, in the order they
// became live. Beside each member it keeps where that enemy's reads were last frame (its moving
// object's transform and table slot), so it can ask for them a few enemies ahead.
//
// Pitfalls:
//  - A component whose on_frame runs between two enemies sees every enemy already stepped,
//    where the walk alone would have shown it the later ones not yet stepped; one that stops
//    an enemy there no longer saves it this frame's step. Nothing in the game reads or moves
//    enemies or the avatar in on_frame (the avatar moves in its fixed step).
//  - Every enemy reads where it stands (and where its avatar stands) before any of its chunk
//    is set, so enemies that share a moving object (or move one another's, or the avatar's)
//    would each start from the frame's old placement, where the walk let the later one start
//    from the earlier one's result. The game's enemies each move their own holder.
//  - An enemy whose chase throws (its moving object gone, its transform given a number that is
//    not finite) is left as it was and its failure logged as its own on_frame's, at the pass's
//    place in the walk; the others go on.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>
#include "platform/core/frame_batch.h"

namespace ff {
class Engine;
}

namespace game {

class EnemyHealth;

class EnemyChase final : public ff::FrameBatch {
 public:
  // The engine's one pass (made on first use, kept for the engine's life).
  static EnemyChase& of(ff::Engine& engine);

  std::size_t size() const { return member_count(); }  // live enemies, started or not

 private:
  void run(ff::Engine& engine) override;
  void joined(uint32_t slot) override;
  void left(uint32_t slot) override;
  void moved(uint32_t from, uint32_t to) override { ahead_[to] = ahead_[from]; }
  void squeezed(uint32_t count) override { ahead_.resize(count); }
  void report_lost_mover(const EnemyHealth& enemy);

  // Beside each member: where its moving object's transform and its reference's table slot
  // were last frame, asked for ahead of the member's turn (a stale address only costs a
  // useless ask; a member that leaves has its cleared).
  struct Ahead {
    const void* transform = nullptr;
    const void* slot = nullptr;
  };
  std::vector<Ahead> ahead_;
};

}  // namespace game
