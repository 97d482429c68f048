// Load checks for the animators that arena components drive by parameter name. A parameter
// that is missing, or declared with the other kind, would otherwise surface as a ContractError
// in the middle of a fight; checking at load names the file and place instead.
#pragma once
#include "platform/fx/animator.h"

namespace ff {
class Validation;
}

namespace game {

// Reports on `field` when `animator` is absent or does not declare `name` with `kind`.
// `whose` names the owner in the message ("The avatar's", "The enemy's").
void require_animator_parameter(const ff::Animator* animator, const char* field, const char* whose, const char* name,
                                ff::AnimatorParameterKind kind, ff::Validation& v);

}  // namespace game
