// A component's own load-time rule (its type's validate), run on objects built in code, so the
// rules can be probed one break at a time without writing scene files.
//
//   EXPECT_TRUE(reports(type_check(prompt), "Next: ..."));
#pragma once
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>
#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/core/scene_object.h"

namespace ff::test {

// Every problem the component's rule reports, as "place: message".
inline std::vector<std::string> type_check(const Component& c) {
  std::vector<std::string> out;
  Validation v([&out](const std::string& place, const std::string& message) { out.push_back(place + ": " + message); });
  if (c.type().validate) c.type().validate(c, v);
  return out;
}

// The problems of every component at and below `o`, each as "Type/place: message".
inline std::vector<std::string> type_check_below(const SceneObject& o) {
  std::vector<std::string> out;
  for (const auto& c : o.components())
    for (auto& p : type_check(*c)) out.push_back(c->type().name + "/" + p);
  for (size_t i = 0; i < o.child_count(); ++i)
    for (auto& p : type_check_below(o.child(i))) out.push_back(p);
  return out;
}

inline std::string joined_lines(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

// Passes when one of `problems` contains `expected`, or, for an empty `expected`, when there
// are no problems at all; a failure lists the problems.
inline ::testing::AssertionResult reports(const std::vector<std::string>& problems, std::string_view expected) {
  if (expected.empty())
    return problems.empty() ? ::testing::AssertionSuccess()
                            : ::testing::AssertionFailure() << "expected no problem, got:\n" << joined_lines(problems);
  for (const auto& p : problems)
    if (p.find(expected) != std::string::npos) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "expected \"" << expected << "\" among:\n" << joined_lines(problems);
}

}  // namespace ff::test
