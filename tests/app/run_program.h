// Runs the real forgefire program, as a player would start it, and collects what it printed
// (run_in_process.h runs the same command line without a process).
//
//   Outcome o = run_program({"run", "--store", file, "--seconds", "1"}, dir);
//   EXPECT_EQ(o.status, 0) << o.err;
#pragma once
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/app/run_in_process.h"
#include "tests/support/temp_dir.h"

namespace ff::app::test {

inline const std::filesystem::path& forgefire_program() {
  static const std::filesystem::path program = std::filesystem::path(FF_BINARY_DIR) / "app/forgefire";
  return program;
}

struct RunAs {
  bool unprivileged = false;  // as `nobody` when this runs as root, who writes into read-only folders
  std::vector<std::pair<std::string, std::string>> env;  // set for the program (on top of ours)
};

// Runs the program with `args`; its output goes through files in `dir`.
inline Outcome run_program(const std::vector<std::string>& args, const ff::test::TempDir& dir, const RunAs& as = {}) {
  constexpr uid_t kNobody = 65534;
  const std::filesystem::path out_file = dir / "program.out", err_file = dir / "program.err";
  const std::filesystem::path& program = forgefire_program();
  pid_t child = fork();
  if (child == 0) {
    int out = ::open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    int err = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
    for (const auto& [name, value] : as.env) setenv(name.c_str(), value.c_str(), 1);
    if (as.unprivileged && geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(126);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  Outcome o;
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) o.status = WEXITSTATUS(status);
  o.out = ff::test::TempDir::read(out_file);
  o.err = ff::test::TempDir::read(err_file);
  if (o.status == 127) o.err = "could not start " + program.string() + " (is it built?)\n" + o.err;
  return o;
}

}  // namespace ff::app::test
