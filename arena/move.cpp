/*
 * Spins its object by a fixed local step every frame.
 */
#include "arena/move.h"

namespace game {

void Move::describe(ff::TypeBuilder<Move>&) {}

void Move::on_frame() { transform().rotate_local({0, kDegreesPerFrame, 0}); }

}  // namespace game
