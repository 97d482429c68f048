// Another game process holding a store file open, for tests of what a second game is told.
//
//   OtherGame other(file, [](IntStore& s) { s.write("Cash", 10); });
//   ASSERT_TRUE(other.holds()) << "the other game could not open the store";
//   ...                             // this process tries the same file
//   EXPECT_EQ(other.release(), 0);  // it ran `on_release` and ended well
#pragma once
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <utility>

#include "platform/store/int_store.h"

namespace ff::test {

class OtherGame {
 public:
  using StoreStep = std::function<void(IntStore&)>;

  // Forks a process that opens `file`, runs `on_open`, says it holds the store, waits for
  // release(), then runs `on_release` and ends. Its exit status: 0 all went well, 2 the talk
  // with this process broke, 3 the store threw.
  OtherGame(const std::filesystem::path& file, StoreStep on_open = {}, StoreStep on_release = {}) {
    if (pipe(ready_) != 0 || pipe(release_) != 0) return;
    child_ = fork();
    if (child_ == 0) {
      try {
        auto store = IntStore::open(file);
        if (on_open) on_open(*store);
        char c = 1;
        if (write(ready_[1], &c, 1) != 1 || read(release_[0], &c, 1) != 1) _exit(2);
        if (on_release) on_release(*store);
      } catch (...) {
        _exit(3);
      }
      _exit(0);
    }
    close(ready_[1]);  // so a child that dies early ends the read in holds()
    close(release_[0]);
    ready_[1] = release_[0] = -1;
  }
  ~OtherGame() {
    if (child_ > 0) {  // not released: a failed check returned early
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    for (int fd : {ready_[0], ready_[1], release_[0], release_[1]})
      if (fd >= 0) close(fd);
  }
  OtherGame(const OtherGame&) = delete;
  OtherGame& operator=(const OtherGame&) = delete;

  // True once the other process has the store open (false when it could not open it).
  bool holds() {
    char c = 0;
    return child_ > 0 && read(ready_[0], &c, 1) == 1;
  }

  // Lets the other process go on and waits for it: its exit status, -1 when it did not end
  // normally or could not be told.
  int release() {
    char c = 1;
    const bool told = child_ > 0 && write(release_[1], &c, 1) == 1;
    int status = 0;
    const bool ended = child_ > 0 && waitpid(std::exchange(child_, -1), &status, 0) > 0;
    return told && ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  int ready_[2] = {-1, -1}, release_[2] = {-1, -1};
  pid_t child_ = -1;
};

}  // namespace ff::test
