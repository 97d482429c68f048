// A store file the game cannot use, through the real program: the player is told which file and
// why, the game still starts, and nothing of value in the file is overwritten.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/store/int_store.h"
#include "tests/app/run_program.h"
#include "tests/support/other_game.h"
#include "tests/support/temp_dir.h"

namespace ff::app {
namespace {

namespace fs = std::filesystem;
using ff::test::TempDir;
using test::Outcome;
using test::RunAs;
using test::run_program;

// A store with progress in it, as a game that played a while leaves it (enough keys to fill
// several pages, so that cutting the file loses real data).
void make_store(const fs::path& file) {
  auto store = IntStore::open(file);
  store->write("CurrentLevel", 4);
  store->write("Cash", 30000);
  for (int i = 0; i < 300; ++i) store->write("filler-" + std::to_string(i), i);
}

// Folds the write-ahead log into the file and removes it, as a copy of the store file alone
// would carry everything.
void move_log_into_file(const fs::path& file) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE); PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  ASSERT_FALSE(fs::exists(file.string() + "-wal"));
  ASSERT_GE(fs::file_size(file), 4 * 4096u);
}

std::vector<fs::path> set_aside_files(const fs::path& dir) {
  std::vector<fs::path> found;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind("store.db.corrupt-", 0) == 0 &&
        e.path().filename().string().find("-wal") == std::string::npos)
      found.push_back(e.path());
  return found;
}

// The game ran: the boot scene opened the forge, and the run ended normally.
void expect_game_started(const Outcome& o) {
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find(R"("scene":{"index":1,"name":"forge")"), std::string::npos) << o.out.substr(0, 2000);
  EXPECT_NE(o.out.find(R"("tag":"store")"), std::string::npos) << "the trace does not carry the store warning";
}

enum class Expect { SetAside, Untouched };

struct BadStore {
  const char* name;
  Expect expect;
  const char* says;  // a part of the message
  bool unprivileged = false;
  void (*prepare)(const fs::path& folder, const fs::path& file);
};

const BadStore kBadStores[] = {
    {"read-only folder with a store", Expect::Untouched, "not be kept", true,
     [](const fs::path& folder, const fs::path& file) {
       make_store(file);
       fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
     }},
    {"read-only folder without a store", Expect::Untouched, "not be kept", true,
     [](const fs::path& folder, const fs::path&) {
       fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
     }},
    {"not a database", Expect::SetAside, "new, empty store", false,
     [](const fs::path&, const fs::path& file) { std::ofstream(file, std::ios::binary) << std::string(8192, 'x'); }},
    {"cut short, without its log", Expect::SetAside, "new, empty store", false,
     [](const fs::path&, const fs::path& file) {
       make_store(file);
       move_log_into_file(file);
       fs::resize_file(file, fs::file_size(file) / 2);
     }},
};

TEST(BadStore, GameStartsNamesTheFileAndKeepsWhatItHeld) {
  for (const BadStore& bad : kBadStores) {
    for (const char* command : {"run", "play"}) {
      SCOPED_TRACE(std::string(bad.name) + ", forgefire " + command);
      TempDir dir;
      fs::permissions(dir.path(), fs::perms::all);  // the unprivileged game reaches into it
      const fs::path folder = dir / "saves", file = folder / "store.db";
      fs::create_directories(folder);
      bad.prepare(folder, file);
      const std::string before = TempDir::read(file);
      // The marker shows which store the run wrote to.
      std::vector<std::string> args{command, "--store", file.string(), "--seconds", "1.5", "--set", "Marker=7"};
      if (std::string(command) == "run") args.insert(args.end(), {"--trace", "-"});
      else args.push_back("--headless");
      const Outcome o = run_program(args, dir, RunAs{.unprivileged = bad.unprivileged, .env = {}});

      EXPECT_NE(o.err.find(file.string()), std::string::npos) << o.err;
      EXPECT_NE(o.err.find(bad.says), std::string::npos) << o.err;
      if (std::string(command) == "run") {
        expect_game_started(o);
      } else {
        EXPECT_EQ(o.status, 0) << o.err;
      }

      if (bad.expect == Expect::Untouched) {
        EXPECT_EQ(TempDir::read(file), before);
        EXPECT_EQ(fs::exists(file), !before.empty());
        EXPECT_TRUE(set_aside_files(folder).empty());
      } else {
        std::vector<fs::path> aside = set_aside_files(folder);
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(TempDir::read(aside[0]), before);
        EXPECT_NE(o.err.find(aside[0].string()), std::string::npos) << o.err;
        EXPECT_EQ(IntStore::open(file)->read("Marker", 0), 7);  // the fresh store was used and kept
      }
      fs::permissions(folder, fs::perms::all);  // so the folder can be removed
    }
  }
}

TEST(BadStore, FileHeldByAnotherRunningGameIsLeftToIt) {
  TempDir dir;
  const fs::path file = dir / "store.db";
  make_store(file);
  // The other game holds the store until told to stop, then saves once more.
  ff::test::OtherGame other(file, {}, [](IntStore& store) { store.write("CurrentLevel", 5); });
  ASSERT_TRUE(other.holds()) << "the other game could not open the store";

  // The second game plays a level's worth of store writes on a store that ends with it.
  const Outcome o = run_program({"run", "--store", file.string(), "--seconds", "1.5", "--trace", "-",
                                 "--set", "CurrentLevel=9"},
                                dir);
  EXPECT_NE(o.err.find(file.string()), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("another running game"), std::string::npos) << o.err;
  expect_game_started(o);

  ASSERT_EQ(other.release(), 0) << "the other game could not save";
  auto store = IntStore::open(file);
  EXPECT_EQ(store->read("CurrentLevel", 0), 5);  // the other game's save, not the second game's
  EXPECT_EQ(store->read("Cash", 0), 30000);
}

}  // namespace
}  // namespace ff::app
