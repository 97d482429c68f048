/*
 * Looks up a parameter by name in an animator's declared list and records a validation error on
 * the owner's field when it is missing or of another kind.
 */
#include "arena/animator_checks.h"

#include <string>
#include "platform/core/reflection.h"

namespace game {

void require_animator_parameter(const ff::Animator* animator, const char* field, const char* whose, const char* name,
                                ff::AnimatorParameterKind kind, ff::Validation& v) {
  if (!animator) return;  // the owner reports the missing animator once, not once per parameter
  for (const ff::AnimatorParameter& p : animator->parameters)
    if (p.name == name) {
      if (p.kind != kind)
        v.error(field, std::string(whose) + " animator parameter \"" + name + "\" must be a " +
                           (kind == ff::AnimatorParameterKind::Bool ? "Bool." : "Trigger."));
      // The first parameter with the name decides; a later duplicate is not looked at.
      return;
    }
  v.error(field, std::string(whose) + " animator has no parameter \"" + name + "\".");
}

}  // namespace game
