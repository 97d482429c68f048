// The SQLite file behind a file IntStore: opening with every check, and durable single-key
// commits. Only platform/store sees this; nothing outside includes SQLite.
//
// Opening takes an exclusive lock that is held until the object ends, checks the file
// (quick_check, our application id and schema version) BEFORE anything is written to it, and
// only then switches it to WAL with a full sync at each commit. A damaged file is closed
// without a checkpoint (which would rewrite it) and moved aside with its companions.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace ff {

class StoreDatabase {
 public:
  using Rows = std::vector<std::pair<std::string, int32_t>>;

  // Opens `file`, creating it (and its folder) when absent, and returns every stored row in
  // `rows`. Throws StoreError naming the file.
  static std::unique_ptr<StoreDatabase> open(const std::filesystem::path& file, Rows& rows);
  ~StoreDatabase();
  StoreDatabase(const StoreDatabase&) = delete;
  StoreDatabase& operator=(const StoreDatabase&) = delete;

  // Commits key = value; on disk when it returns. Throws StoreError (WriteFailed).
  void put(std::string_view key, int32_t value);
  // What is committed under `key` now (after a failed put, to put the cache right). Throws
  // StoreError when the file cannot be read.
  std::optional<int32_t> committed(std::string_view key);

 private:
  StoreDatabase(std::filesystem::path file, sqlite3* db);
  void check_and_prepare(Rows& rows);

  std::filesystem::path file_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* select_one_ = nullptr;
};

}  // namespace ff
