// Errors of the engine layer.
// ContractError: game code broke a runtime contract (empty reference, unknown routine name,
// index outside a table). It is thrown, logged with the module's tag by whoever catches it, and
// leaves engine state as it was before the call.
// LoadError: designer data is wrong; it names the file and the place inside it.
#pragma once
#include <stdexcept>
#include <string>
#include <vector>

namespace ff {

class ContractError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct LoadProblem {
  std::string file;   // content-relative path, e.g. "scenes/forge.json"
  std::string place;  // JSON-pointer-like place, e.g. "/objects/3/components/0/m_GunPrefabs/2"
  std::string message;
  std::string to_string() const { return file + ":" + place + ": " + message; }
};

class LoadError : public std::runtime_error {
 public:
  explicit LoadError(std::vector<LoadProblem> problems);
  const std::vector<LoadProblem>& problems() const { return problems_; }

 private:
  std::vector<LoadProblem> problems_;
};

// Checks an index into a designer table; throws ContractError naming the table otherwise.
template <class Vec>
auto& checked_at(Vec& v, long long index, const char* table) {
  if (index < 0 || static_cast<unsigned long long>(index) >= v.size())
    throw ContractError(std::string("Index ") + std::to_string(index) + " is outside " + table +
                        " (size " + std::to_string(v.size()) + ").");
  return v[static_cast<size_t>(index)];
}

}  // namespace ff
