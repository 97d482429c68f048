// store_kill_stress: a game process that dies at any moment must lose no write whose `write`
// call had returned, and must leave a store that opens cleanly.
//
// Each round forks a writer that opens the store and writes a rising counter under a few keys,
// reporting each value over a pipe once write() has returned. The parent kills it with SIGKILL
// at a random moment (while it opens, checkpoints and grows the log, or in the middle of
// writing; every few rounds only after enough commits to cross the automatic checkpoint), then
// reopens the store and checks:
//   - SQLite's integrity_check says "ok" and the file was not moved aside as damaged;
//   - every key holds the value last reported for it, or the one write that was under way
//     when the writer died (it may or may not have committed; both are sound);
//   - IntStore::open reads exactly what SQLite reads.
//
//   store_kill_stress [--kills N] [--max-seconds S] [--keys K] [--long-every M] [--seed N] [--dir DIR]
//
// Exit status 0 when N kills were survived within S seconds; 1 at the first lost or damaged
// write (the store folder is kept and named for inspection); 2 for bad options.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/store/int_store.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Options {
  long kills = 200;
  double max_seconds = 60;
  int keys = 5;
  long long_every = 50;  // every M-th round writes past the automatic checkpoint (0: never)
  uint64_t seed = 0;     // 0: from the clock (printed, so a failing run's choices can be repeated)
  fs::path dir;          // empty: a new folder in the system temporary folder
};

// The store keeps the log's automatic checkpoint at 1000 commits; a long round goes past it.
constexpr long kLongRoundWrites = 1100;

std::string key_of(uint32_t n, int keys) { return "k" + std::to_string(n % static_cast<uint32_t>(keys)); }

// The writer: never returns. Exit 3 when the store cannot be opened or written.
[[noreturn]] void writer(const fs::path& file, uint32_t start, int keys, int report_fd) {
  try {
    auto store = ff::IntStore::open(file);
    for (uint32_t n = start;; ++n) {
      store->write(key_of(n, keys), static_cast<int32_t>(n));
      // 4 bytes into a pipe are written whole (below PIPE_BUF) or not at all.
      if (::write(report_fd, &n, sizeof n) != sizeof n) _exit(4);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "store_kill_stress writer: %s\n", e.what());
    _exit(3);
  }
}

void sleep_us(long us) {
  if (us <= 0) return;
  timespec ts{us / 1000000, (us % 1000000) * 1000};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

// Reads reports from the pipe; keeps a partial one for the next call.
class Reports {
 public:
  explicit Reports(int fd) : fd_(fd) {}
  // Waits up to timeout_ms for data; returns false at end of file.
  bool pump(int timeout_ms) {
    pollfd p{fd_, POLLIN, 0};
    int r = ::poll(&p, 1, timeout_ms);
    if (r <= 0) return true;
    char buf[4096];
    ssize_t got = ::read(fd_, buf, sizeof buf);
    if (got <= 0) return got < 0 && errno == EINTR;
    pending_.append(buf, static_cast<size_t>(got));
    size_t whole = pending_.size() / 4 * 4;
    for (size_t i = 0; i < whole; i += 4) {
      uint32_t n;
      std::memcpy(&n, pending_.data() + i, 4);
      values_.push_back(n);
    }
    pending_.erase(0, whole);
    return true;
  }
  const std::vector<uint32_t>& values() const { return values_; }

 private:
  int fd_;
  std::string pending_;
  std::vector<uint32_t> values_;
};

struct Figures {
  long kills = 0;
  long long acknowledged = 0;
  long in_flight_committed = 0;  // the write under way at the kill turned out to be on disk
  long killed_before_first_write = 0;
  long long_rounds = 0;
};

// What SQLite itself reads from the file, with the checks the game does not do on each open.
struct RawView {
  std::string integrity;
  std::map<std::string, int64_t> rows;
  std::string error;
};

RawView raw_view(const fs::path& file) {
  RawView v;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    v.error = std::string("cannot open: ") + (db ? sqlite3_errmsg(db) : "out of memory");
    sqlite3_close(db);
    return v;
  }
  // As the game opens it (no shared-memory index beside the file), and without the
  // checkpoint that closing would do: the writer's next opening must see the file as the kill left it.
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  sqlite3_exec(db, "PRAGMA locking_mode = EXCLUSIVE", nullptr, nullptr, nullptr);
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK) {
    while (sqlite3_step(s) == SQLITE_ROW) {
      const unsigned char* t = sqlite3_column_text(s, 0);
      v.integrity += (v.integrity.empty() ? "" : "; ") + std::string(t ? reinterpret_cast<const char*>(t) : "");
    }
  }
  sqlite3_finalize(s);
  if (sqlite3_prepare_v2(db, "SELECT key, value FROM ints", -1, &s, nullptr) == SQLITE_OK) {
    while (sqlite3_step(s) == SQLITE_ROW)
      v.rows[reinterpret_cast<const char*>(sqlite3_column_text(s, 0))] = sqlite3_column_int64(s, 1);
  } else {
    v.error = std::string("cannot read the table: ") + sqlite3_errmsg(db);
  }
  sqlite3_finalize(s);
  sqlite3_close(db);
  return v;
}

class Stress {
 public:
  Stress(Options o, fs::path dir) : o_(std::move(o)), dir_(std::move(dir)), file_(dir_ / "store.db"), rng_(o_.seed) {}

  // Empty on success, else what went wrong.
  std::string run() {
    const auto start = Clock::now();
    {
      auto store = ff::IntStore::open(file_);  // the round's checks expect the table to exist
    }
    for (long round = 1; f_.kills < o_.kills; ++round) {
      double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
      if (elapsed > o_.max_seconds)
        return "only " + std::to_string(f_.kills) + " of " + std::to_string(o_.kills) + " kills within " +
               std::to_string(o_.max_seconds) + " s";
      if (std::string e = one_round(o_.long_every > 0 && round % o_.long_every == 0); !e.empty())
        return "round " + std::to_string(round) + ": " + e;
    }
    seconds_ = std::chrono::duration<double>(Clock::now() - start).count();
    return {};
  }
  const Figures& figures() const { return f_; }
  double seconds() const { return seconds_; }

 private:
  std::string one_round(bool long_round) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::string("pipe: ") + std::strerror(errno);
    const uint32_t start = next_;
    pid_t child = ::fork();
    if (child < 0) return std::string("fork: ") + std::strerror(errno);
    if (child == 0) {
      ::close(fds[0]);
      writer(file_, start, o_.keys, fds[1]);
    }
    ::close(fds[1]);
    Reports reports(fds[0]);

    // When to kill: after a number of reported writes (0: at once, which lands in opening),
    // then after a short random delay that moves the kill anywhere inside the next commit.
    long wanted = long_round ? kLongRoundWrites : std::uniform_int_distribution<long>(0, 40)(rng_);
    if (!long_round && std::uniform_int_distribution<int>(0, 3)(rng_) == 0) wanted = 0;
    const long delay_us = std::uniform_int_distribution<long>(0, wanted == 0 ? 6000 : 1500)(rng_);
    const auto give_up = Clock::now() + std::chrono::seconds(30);
    bool open = true;
    while (open && static_cast<long>(reports.values().size()) < wanted && Clock::now() < give_up) open = reports.pump(50);
    sleep_us(delay_us);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    while (reports.pump(1000)) {
    }  // the rest of the reports, up to the end of the pipe
    ::close(fds[0]);
    if (!(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL))
      return "the writer ended by itself (status " + std::to_string(status) + ") instead of being killed";
    ++f_.kills;
    if (long_round) ++f_.long_rounds;

    const std::vector<uint32_t>& got = reports.values();
    for (size_t i = 0; i < got.size(); ++i)
      if (got[i] != start + i) return "reports out of order";
    for (uint32_t n : got) acked_[key_of(n, o_.keys)] = n;
    f_.acknowledged += static_cast<long long>(got.size());
    if (got.empty()) ++f_.killed_before_first_write;
    const uint32_t in_flight = start + static_cast<uint32_t>(got.size());
    next_ = in_flight + 1;
    return check(in_flight);
  }

  std::string check(uint32_t in_flight) {
    for (const auto& entry : fs::directory_iterator(dir_))
      if (entry.path().filename().string().find(".corrupt-") != std::string::npos)
        return "the store was found damaged and moved to " + entry.path().string();
    RawView raw = raw_view(file_);
    if (!raw.error.empty()) return raw.error;
    if (raw.integrity != "ok") return "integrity check: " + raw.integrity;

    const std::string flight_key = key_of(in_flight, o_.keys);
    for (const auto& [key, value] : raw.rows)
      if (!acked_.count(key) && !(key == flight_key && value == in_flight))
        return "key " + key + " holds " + std::to_string(value) + " but was never written";
    for (auto& [key, value] : acked_) {
      auto it = raw.rows.find(key);
      if (it == raw.rows.end()) return "key " + key + " is missing; " + std::to_string(value) + " had been saved";
      if (it->second == value) continue;
      if (key == flight_key && it->second == in_flight) {
        ++f_.in_flight_committed;
        value = in_flight;  // on disk now, so it is what later rounds must find
        continue;
      }
      return "key " + key + " holds " + std::to_string(it->second) + "; the last saved value was " +
             std::to_string(value) + (key == flight_key ? " (and " + std::to_string(in_flight) + " was under way)" : "");
    }
    if (!acked_.count(flight_key) && raw.rows.count(flight_key)) {
      acked_[flight_key] = in_flight;
      ++f_.in_flight_committed;
    }

    // The game's own opening must read the same and find nothing wrong.
    try {
      auto store = ff::IntStore::open(file_);
      auto listed = store->list();
      if (listed.size() != raw.rows.size()) return "IntStore lists " + std::to_string(listed.size()) + " keys, SQLite " +
                                                    std::to_string(raw.rows.size());
      for (const auto& [key, value] : listed)
        if (raw.rows[key] != value) return "IntStore reads " + key + " = " + std::to_string(value) + ", SQLite " +
                                           std::to_string(raw.rows[key]);
    } catch (const std::exception& e) {
      return std::string("reopening: ") + e.what();
    }
    return {};
  }

  Options o_;
  fs::path dir_;
  fs::path file_;
  std::mt19937_64 rng_;
  uint32_t next_ = 1;
  std::map<std::string, uint32_t> acked_;  // per key, the last value reported as saved
  Figures f_;
  double seconds_ = 0;
};

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (i + 1 >= argc) return false;
    char* end = nullptr;
    const char* v = argv[++i];
    errno = 0;
    if (a == "--kills") o.kills = std::strtol(v, &end, 10);
    else if (a == "--max-seconds") o.max_seconds = std::strtod(v, &end);
    else if (a == "--keys") o.keys = static_cast<int>(std::strtol(v, &end, 10));
    else if (a == "--long-every") o.long_every = std::strtol(v, &end, 10);
    else if (a == "--seed") o.seed = std::strtoull(v, &end, 10);
    else if (a == "--dir") { o.dir = v; continue; }
    else return false;
    if (errno != 0 || !end || *end != '\0') return false;
  }
  return o.kills > 0 && o.max_seconds > 0 && o.keys > 0 && o.keys < 1000 && o.long_every >= 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, o)) {
    std::cerr << "usage: store_kill_stress [--kills N] [--max-seconds S] [--keys K] [--long-every M] [--seed N] "
                 "[--dir DIR]\n";
    return 2;
  }
  if (o.seed == 0) o.seed = static_cast<uint64_t>(Clock::now().time_since_epoch().count()) | 1;
  ::signal(SIGPIPE, SIG_IGN);

  fs::path root = o.dir.empty() ? fs::temp_directory_path() : o.dir;
  std::error_code ec;
  fs::create_directories(root, ec);
  std::string pattern = (root / "forgefire-kill-stress-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    std::cerr << "store_kill_stress: cannot create a folder in " << root << "\n";
    return 1;
  }
  const fs::path dir = pattern;
  std::cout << "store_kill_stress: " << o.kills << " kills within " << o.max_seconds << " s, seed " << o.seed
            << ", store " << (dir / "store.db").string() << "\n";

  Stress stress(o, dir);
  std::string failure;
  try {
    failure = stress.run();
  } catch (const std::exception& e) {
    failure = e.what();
  }
  const Figures& f = stress.figures();
  if (!failure.empty()) {
    std::cerr << "store_kill_stress: FAILED after " << f.kills << " kills: " << failure << "\n"
              << "store_kill_stress: the store is kept in " << dir.string() << "\n";
    return 1;
  }
  std::cout << "store_kill_stress: " << f.kills << " kills survived in " << stress.seconds() << " s: "
            << f.acknowledged << " saved writes all found, " << f.in_flight_committed
            << " writes under way at the kill found committed, " << f.killed_before_first_write
            << " kills before the first write, " << f.long_rounds << " rounds past the automatic checkpoint; "
            << "integrity check ok after every kill\n";
  fs::remove_all(dir, ec);
  return 0;
}
