// The ways a store file can be unusable, and what the player is told about each.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/store/int_store.h"
#include "tests/support/other_game.h"
#include "tests/support/temp_dir.h"

namespace ff {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using Kind = StoreError::Kind;

// Opens `file` expecting a StoreError of `kind` whose message names the file.
StoreError expect_open_fails(const fs::path& file, Kind kind) {
  try {
    IntStore::open(file);
  } catch (const StoreError& e) {
    EXPECT_EQ(e.kind(), kind) << e.what();
    EXPECT_EQ(e.file(), file);
    EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
    return e;
  }
  ADD_FAILURE() << "opening " << file << " did not fail";
  return StoreError(kind, file, "");
}

// A store spanning several pages whose log (-wal) holds one recent change, to the first page
// of entries only, as a game that stopped without closing leaves it. Damage to the other
// pages is then real damage that the log cannot cover.
void make_store(const fs::path& file) {
  IntStore::open(file)->write("key-0", 0);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400)"
                         " INSERT INTO ints SELECT 'key-' || i, i FROM n;"
                         " PRAGMA wal_checkpoint(TRUNCATE);"
                         " UPDATE ints SET value = -1 WHERE key = 'key-0'",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  sqlite3_close(db);
  ASSERT_GT(fs::file_size(file.string() + "-wal"), 0u);
  ASSERT_GT(fs::file_size(file), 3 * 4096u);
}

struct Damage {
  const char* name;
  void (*apply)(const fs::path& file);
};

const Damage kDamages[] = {
    {"not a database",
     [](const fs::path& file) {
       fs::remove(file.string() + "-wal");
       std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string(8192, 'x');
     }},
    {"truncated", [](const fs::path& file) { fs::resize_file(file, fs::file_size(file) / 2); }},
    {"scribbled inside a page",
     [](const fs::path& file) {
       std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
       f.seekp(static_cast<std::streamoff>(fs::file_size(file) - 4096 + 8));  // the last page's cell pointers
       f << std::string(64, '\xff');
     }},
};

TEST(StoreErrors, CorruptFileIsReportedAndMovedAsideWithItsBytes) {
  for (const Damage& damage : kDamages) {
    SCOPED_TRACE(damage.name);
    TempDir dir;
    const fs::path file = dir / "store.db";
    make_store(file);
    damage.apply(file);
    const std::string main_bytes = TempDir::read(file);
    const std::string wal_bytes = TempDir::read(file.string() + "-wal");

    StoreError e = expect_open_fails(file, Kind::Corrupt);
    ASSERT_FALSE(e.moved_to().empty()) << e.what();
    EXPECT_NE(std::string(e.what()).find(e.moved_to().string()), std::string::npos) << e.what();
    EXPECT_EQ(e.moved_to().parent_path(), dir.path());
    EXPECT_EQ(e.moved_to().filename().string().rfind("store.db.corrupt-", 0), 0u) << e.moved_to();
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(TempDir::read(e.moved_to()), main_bytes);  // never repaired or checkpointed
    EXPECT_EQ(TempDir::read(e.moved_to().string() + "-wal"), wal_bytes);

    // A fresh store takes the old name; the set-aside file stays as it was.
    auto fresh = IntStore::open(file);
    EXPECT_TRUE(fresh->list().empty());
    fresh->write("CurrentLevel", 3);
    EXPECT_EQ(TempDir::read(e.moved_to()), main_bytes);
  }
}

TEST(StoreErrors, SecondCorruptFileDoesNotReplaceTheFirst) {
  TempDir dir;
  const fs::path file = dir / "store.db";
  dir.write("store.db", std::string(4096, 'a'));
  StoreError first = expect_open_fails(file, Kind::Corrupt);
  dir.write("store.db", std::string(4096, 'b'));
  StoreError second = expect_open_fails(file, Kind::Corrupt);
  ASSERT_NE(first.moved_to(), second.moved_to());
  EXPECT_EQ(TempDir::read(first.moved_to()), std::string(4096, 'a'));
  EXPECT_EQ(TempDir::read(second.moved_to()), std::string(4096, 'b'));
}

TEST(StoreErrors, FileHeldByAnotherGameIsReportedWithItsName) {
  TempDir dir;
  const fs::path file = dir / "store.db";
  // The other game opens the store and keeps it until told to stop.
  test::OtherGame other(file, [](IntStore& store) { store.write("Cash", 10); });
  ASSERT_TRUE(other.holds()) << "the other game could not open the store";
  const std::string before = TempDir::read(file);
  expect_open_fails(file, Kind::Locked);
  EXPECT_EQ(TempDir::read(file), before);  // refused, not set aside
  ASSERT_EQ(other.release(), 0);

  EXPECT_EQ(IntStore::open(file)->read("Cash", 0), 10);  // free again once the other game ends
}

TEST(StoreErrors, SecondStoreOnTheSameFileInOneProcessIsRefused) {
  TempDir dir;
  auto first = IntStore::open(dir / "store.db");
  expect_open_fails(dir / "store.db", Kind::Locked);
  first->write("Cash", 1);  // the holder is unaffected
  EXPECT_EQ(first->read("Cash", 0), 1);
}

TEST(StoreErrors, UnusableLocationsAreReported) {
  TempDir dir;
  dir.write("a-file", "text");
  fs::create_directories(dir / "a-folder");
  dir.write("orphan.db-wal", "log without its database");
  for (const char* name : {"a-file/store.db", "a-folder", "orphan.db"}) {
    SCOPED_TRACE(name);
    expect_open_fails(dir / name, Kind::Unavailable);
  }
  EXPECT_EQ(TempDir::read(dir / "orphan.db-wal"), "log without its database");
  EXPECT_THROW(IntStore::open(""), StoreError);
}

TEST(StoreErrors, ReadOnlyFileOrFolderIsReported) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write to read-only files";
  TempDir dir;
  make_store(dir / "store.db");
  fs::permissions(dir / "store.db", fs::perms::owner_read);
  expect_open_fails(dir / "store.db", Kind::Unavailable);

  fs::create_directories(dir / "locked-folder");
  fs::permissions(dir / "locked-folder", fs::perms::owner_read | fs::perms::owner_exec);
  expect_open_fails(dir / "locked-folder" / "store.db", Kind::Unavailable);
  fs::permissions(dir / "locked-folder", fs::perms::owner_all);  // so the folder can be removed
}

TEST(StoreErrors, DatabaseOfAnotherProgramIsLeftUntouched) {
  TempDir dir;
  const fs::path file = dir / "other.db";
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES ('mine')", nullptr, nullptr,
                         nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  const std::string before = TempDir::read(file);
  expect_open_fails(file, Kind::NotAStore);
  EXPECT_EQ(TempDir::read(file), before);
  EXPECT_FALSE(fs::exists(file.string() + "-wal"));
}

// For as long as this lives, no file can be written past `bytes`: the writer sees what it
// sees on a full disk (EFBIG instead of ENOSPC).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    old_signal_ = signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit tight = old_;
    tight.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &tight);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, old_signal_);
  }

 private:
  rlimit old_{};
  sighandler_t old_signal_;
};

TEST(StoreErrors, WriteThatCannotReachTheDiskIsNotReportedAsSaved) {
  TempDir dir;
  const fs::path file = dir / "store.db";
  auto store = IntStore::open(file);
  store->write("Cash", 100);
  int observed = 0;
  store->on_write = [&](std::string_view, int32_t, bool) { ++observed; };
  {
    FileSizeLimit full(4096);  // below any commit's frame in the log
    for (const char* key : {"Cash", "GunNum"}) {
      try {
        store->write(key, 7);
        ADD_FAILURE() << "write of " << key << " reported success on a full disk";
      } catch (const StoreError& e) {
        EXPECT_EQ(e.kind(), Kind::WriteFailed);
        EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(key), std::string::npos) << e.what();
      }
    }
    // What the game reads is what the disk holds.
    EXPECT_EQ(store->read("Cash", 0), 100);
    EXPECT_EQ(store->find("GunNum"), std::nullopt);
  }
  EXPECT_EQ(observed, 0);
  store->write("GunNum", 2);  // space again: writes work as before
  store.reset();
  auto reopened = IntStore::open(file);
  EXPECT_EQ(reopened->read("Cash", 0), 100);
  EXPECT_EQ(reopened->read("GunNum", 0), 2);
}

}  // namespace
}  // namespace ff
