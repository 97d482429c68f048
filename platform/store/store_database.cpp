#include "platform/store/store_database.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <system_error>

#include "platform/store/int_store.h"
#include "platform/store/set_aside.h"

namespace ff {

namespace {

namespace fs = std::filesystem;
using Kind = StoreError::Kind;

// Marks the file as ours ("FFir"): a sound database without it belongs to someone else.
constexpr int64_t kApplicationId = 1179019634;
constexpr const char* kSetApplicationId = "PRAGMA application_id = 1179019634";
constexpr int64_t kSchemaVersion = 1;
constexpr const char* kSetSchemaVersion = "PRAGMA user_version = 1";
constexpr const char* kCreateTable =
    "CREATE TABLE ints (key TEXT PRIMARY KEY NOT NULL,"
    " value INTEGER NOT NULL CHECK (value BETWEEN -2147483648 AND 2147483647))"
    " WITHOUT ROWID, STRICT";
constexpr const char* kUpsert =
    "INSERT INTO ints (key, value) VALUES (?1, ?2)"
    " ON CONFLICT (key) DO UPDATE SET value = excluded.value";
constexpr const char* kSelectOne = "SELECT value FROM ints WHERE key = ?1";
constexpr const char* kSelectAll = "SELECT key, value FROM ints ORDER BY key";
// Long enough to ride out a brief lock by a tool, short enough to report a running game.
constexpr int kBusyTimeoutMs = 250;
constexpr size_t kMaxKeyBytes = 4096;

// The log is checkpointed into the file every 1000 pages (a commit is one page: the table is
// tiny) and then rewritten from its start, so it never outgrows kLogBytes.
constexpr const char* kSetPageSize = "PRAGMA page_size = 4096";
constexpr const char* kSetCheckpointPages = "PRAGMA wal_autocheckpoint = 1000";
constexpr uint64_t kLogBytes = 32 + (1000 + 24) * (4096 + 24);  // header + frames (+ slack)

std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

// SQLite's message plus the operating system's reason when there is one.
std::string reason(sqlite3* db, int rc) {
  std::string r = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  int sys = db ? sqlite3_system_errno(db) : 0;
  if (sys != 0) r += std::string(" (") + std::strerror(sys) + ")";
  return r;
}

bool is_corrupt(int rc) { return (rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB; }
bool is_locked(int rc) { return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED; }

// Raised inside opening for a damaged file, so that open() can close it and move it aside.
struct Damaged {
  std::string why;
};

class Query {
 public:
  Query(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
  ~Query() { sqlite3_finalize(stmt_); }
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;
  int prepare_result() const { return rc_; }
  int step() { return rc_ = sqlite3_step(stmt_); }
  sqlite3_stmt* get() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int rc_;
};

std::string column_text(sqlite3_stmt* s, int col) {
  const unsigned char* t = sqlite3_column_text(s, col);
  return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(s, col)))
           : std::string();
}

// The log file is kept at its full size, zero-filled past the frames in use. Commits then
// overwrite blocks that are already allocated, which syncs as fast as the disk allows;
// appending would make every sync also commit the file's new size (about twice the cost).
// SQLite stops reading a log at the first invalid frame, and zeros never make a valid one.
// Only bytes past the current end are written. Best effort: on failure the log simply grows
// as usual.
void grow_log(const fs::path& log) {
  int fd = ::open(log.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && static_cast<uint64_t>(st.st_size) < kLogBytes) {
    static const std::vector<char> zeros(1 << 16, 0);
    bool ok = true;
    for (auto at = static_cast<uint64_t>(st.st_size); ok && at < kLogBytes;) {
      size_t n = static_cast<size_t>(std::min<uint64_t>(zeros.size(), kLogBytes - at));
      ok = ::pwrite(fd, zeros.data(), n, static_cast<off_t>(at)) == static_cast<ssize_t>(n);
      at += n;
    }
    ::fdatasync(fd);
  }
  ::close(fd);
}

bool companion_exists(const fs::path& file) {
  std::error_code ec;
  for (const char* suffix : {"-wal", "-journal"}) {
    fs::path p = file;
    p += suffix;
    if (fs::exists(fs::symlink_status(p, ec))) return true;
  }
  return false;
}

}  // namespace

StoreDatabase::StoreDatabase(fs::path file, sqlite3* db) : file_(std::move(file)), db_(db) {}

StoreDatabase::~StoreDatabase() {
  sqlite3_finalize(upsert_);
  sqlite3_finalize(select_one_);
  sqlite3_close_v2(db_);
}

// Turns a failed SQLite call during opening into the error the player sees.
static void check(sqlite3* db, const fs::path& file, int rc, const char* doing) {
  if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW) return;
  if (is_corrupt(rc)) throw Damaged{reason(db, rc)};
  if (is_locked(rc))
    throw StoreError(Kind::Locked, file,
                     "Store file " + quoted(file) + " is in use by another running game (" + reason(db, rc) + ").");
  if ((rc & 0xff) == SQLITE_READONLY)
    throw StoreError(Kind::Unavailable, file, "Store file " + quoted(file) + " is read-only: " + reason(db, rc) + ".");
  throw StoreError(Kind::Unavailable, file,
                   "Store file " + quoted(file) + ": cannot " + doing + ": " + reason(db, rc) + ".");
}

static void exec(sqlite3* db, const fs::path& file, const char* sql, const char* doing) {
  check(db, file, sqlite3_exec(db, sql, nullptr, nullptr, nullptr), doing);
}

// Runs a statement that answers with one row and reads its first column.
static void single_row(sqlite3* db, const fs::path& file, const char* sql, const char* doing, std::string* text,
                       int64_t* number) {
  Query q(db, sql);
  check(db, file, q.prepare_result(), doing);
  int rc = q.step();
  check(db, file, rc, doing);
  if (rc != SQLITE_ROW) throw Damaged{std::string("no answer when trying to ") + doing};
  if (text) *text = column_text(q.get(), 0);
  if (number) *number = sqlite3_column_int64(q.get(), 0);
}

static std::string text_of(sqlite3* db, const fs::path& file, const char* sql, const char* doing) {
  std::string r;
  single_row(db, file, sql, doing, &r, nullptr);
  return r;
}

static int64_t number_of(sqlite3* db, const fs::path& file, const char* sql, const char* doing) {
  int64_t r = 0;
  single_row(db, file, sql, doing, nullptr, &r);
  return r;
}

std::unique_ptr<StoreDatabase> StoreDatabase::open(const fs::path& file, Rows& rows) {
  auto unavailable = [&](const std::string& why) {
    return StoreError(Kind::Unavailable, file, "Store file " + quoted(file) + " " + why);
  };
  if (file.empty()) throw StoreError(Kind::Unavailable, file, "The store file name is empty.");
  std::error_code ec;
  if (fs::path parent = file.parent_path(); !parent.empty()) {
    fs::create_directories(parent, ec);
    if (ec) throw unavailable("cannot be created: its folder cannot be made (" + ec.message() + ").");
  }
  if (fs::is_directory(file, ec)) throw unavailable("is a folder, not a file.");
  // A journal or log without its database would be replayed into a new, empty one.
  if (!fs::exists(fs::symlink_status(file, ec)) && companion_exists(file))
    throw unavailable("is missing but its -wal or -journal file is still there; move those away first.");

  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                           nullptr);
  std::unique_ptr<StoreDatabase> store(new StoreDatabase(file, raw));  // owns the handle even on failure
  if (rc != SQLITE_OK) throw unavailable("cannot be opened: " + reason(raw, rc) + ".");
  sqlite3_extended_result_codes(raw, 1);
  if (sqlite3_db_readonly(raw, "main") == 1) throw unavailable("is read-only.");
  sqlite3_busy_timeout(raw, kBusyTimeoutMs);
  // Keep the log file between runs (see grow_log).
  int persist = 1;
  sqlite3_file_control(raw, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);

  try {
    store->check_and_prepare(rows);
  } catch (const Damaged& damaged) {
    // Closing normally would checkpoint the log into the file and change the evidence.
    sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    store.reset();  // releases the lock before the file moves
    SetAsideResult aside = set_aside(file);
    std::string msg = "Store file " + quoted(file) + " is corrupt (" + damaged.why + "); ";
    if (aside.moved_to.empty())
      msg += "it could not be moved aside (" + aside.error + ") and was left untouched.";
    else if (!aside.error.empty())
      msg += "it was moved to " + quoted(aside.moved_to) + " but " + aside.error + ".";
    else
      msg += "it was moved to " + quoted(aside.moved_to) + " and a new store can start in its place.";
    throw StoreError(Kind::Corrupt, file, msg, aside.moved_to);
  }
  return store;
}

void StoreDatabase::check_and_prepare(Rows& rows) {
  sqlite3* db = db_;
  // Taken now and held until close: a second game on the same file is told so at once.
  exec(db, file_, "PRAGMA locking_mode = EXCLUSIVE", "lock the file");
  exec(db, file_, "BEGIN EXCLUSIVE", "lock the file");
  exec(db, file_, "COMMIT", "lock the file");

  // Everything is checked while the file is still exactly as we found it.
  const std::string verdict = text_of(db, file_, "PRAGMA quick_check", "check the file");
  if (verdict != "ok") throw Damaged{"integrity check: " + verdict};
  const int64_t app_id = number_of(db, file_, "PRAGMA application_id", "read it");
  const int64_t version = number_of(db, file_, "PRAGMA user_version", "read it");
  const int64_t objects = number_of(db, file_, "SELECT count(*) FROM sqlite_schema", "read it");
  const bool fresh = app_id == 0 && objects == 0;
  if (!fresh && app_id != kApplicationId)
    throw StoreError(Kind::NotAStore, file_,
                     "Store file " + quoted(file_) + " is a database of another program; it was left untouched.");
  if (!fresh && version > kSchemaVersion)
    throw StoreError(Kind::NotAStore, file_,
                     "Store file " + quoted(file_) + " was written by a newer version of the game (format " +
                         std::to_string(version) + "); it was left untouched.");
  if (!fresh && version < 1) throw Damaged{"its table was never completed"};

  if (fresh) exec(db, file_, kSetPageSize, "create the store");
  if (text_of(db, file_, "PRAGMA journal_mode = WAL", "switch to write-ahead logging") != "wal")
    throw StoreError(Kind::Unavailable, file_,
                     "Store file " + quoted(file_) + " cannot keep a write-ahead log beside it (is its folder writable?).");
  // FULL syncs the log at every commit: a write is on disk when it returns.
  exec(db, file_, "PRAGMA synchronous = FULL", "set durable commits");
  exec(db, file_, kSetCheckpointPages, "set the checkpoint interval");

  if (fresh) {
    exec(db, file_, "BEGIN IMMEDIATE", "create the store");
    try {
      exec(db, file_, kCreateTable, "create the store");
      exec(db, file_, kSetApplicationId, "create the store");
      exec(db, file_, kSetSchemaVersion, "create the store");
      exec(db, file_, "COMMIT", "create the store");
    } catch (...) {
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
    sync_folder(file_.parent_path());  // the new file's name must survive a power cut too
  }


  Query all(db, kSelectAll);
  if (all.prepare_result() != SQLITE_OK) {
    if (is_locked(all.prepare_result())) check(db, file_, all.prepare_result(), "read it");
    throw Damaged{reason(db, all.prepare_result())};  // ours, but the table is gone
  }
  rows.clear();
  int rc;
  while ((rc = all.step()) == SQLITE_ROW) {
    sqlite3_stmt* s = all.get();
    std::string key = column_text(s, 0);
    if (sqlite3_column_type(s, 0) != SQLITE_TEXT || sqlite3_column_type(s, 1) != SQLITE_INTEGER)
      throw Damaged{"the entry \"" + key + "\" is not a text key with an integer value"};
    int64_t v = sqlite3_column_int64(s, 1);
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
      throw Damaged{"the value of \"" + key + "\" is outside 32 bits"};
    rows.emplace_back(std::move(key), static_cast<int32_t>(v));
  }
  check(db, file_, rc, "read it");

  check(db, file_, sqlite3_prepare_v3(db, kUpsert, -1, SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr), "prepare writes");
  check(db, file_, sqlite3_prepare_v3(db, kSelectOne, -1, SQLITE_PREPARE_PERSISTENT, &select_one_, nullptr),
        "prepare reads");

  // Only now that the file is known to be sound: whatever the last run left in the log goes into the file now, so this run's first commit
  // rewrites the log from its start (and the next opening has little to read back).
  check(db, file_, sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_RESTART, nullptr, nullptr),
        "checkpoint the log");
  fs::path log = file_;
  log += "-wal";
  grow_log(log);
}

void StoreDatabase::put(std::string_view key, int32_t value) {
  auto failed = [&](const std::string& why) {
    return StoreError(Kind::WriteFailed, file_,
                      "Could not save \"" + std::string(key) + "\" = " + std::to_string(value) + " to store file " +
                          quoted(file_) + ": " + why + "; the stored value is unchanged.");
  };
  if (key.size() > kMaxKeyBytes) throw failed("the key is longer than " + std::to_string(kMaxKeyBytes) + " bytes");
  // nullptr as the destructor means "no copy": the key outlives the step below.
  sqlite3_bind_text(upsert_, 1, key.empty() ? "" : key.data(), static_cast<int>(key.size()), nullptr);
  sqlite3_bind_int(upsert_, 2, value);
  int rc = sqlite3_step(upsert_);
  std::string why = rc == SQLITE_DONE ? std::string() : reason(db_, rc);
  sqlite3_reset(upsert_);
  sqlite3_clear_bindings(upsert_);
  if (rc != SQLITE_DONE) throw failed(why);
}

std::optional<int32_t> StoreDatabase::committed(std::string_view key) {
  sqlite3_bind_text(select_one_, 1, key.empty() ? "" : key.data(), static_cast<int>(key.size()), nullptr);
  int rc = sqlite3_step(select_one_);
  std::optional<int32_t> result;
  if (rc == SQLITE_ROW) result = static_cast<int32_t>(sqlite3_column_int64(select_one_, 0));
  std::string why = (rc == SQLITE_ROW || rc == SQLITE_DONE) ? std::string() : reason(db_, rc);
  sqlite3_reset(select_one_);
  sqlite3_clear_bindings(select_one_);
  if (!why.empty())
    throw StoreError(Kind::Unavailable, file_, "Store file " + quoted(file_) + " cannot be read: " + why + ".");
  return result;
}

}  // namespace ff
