/*
 * Keeps a map of integers in memory in step with a database, so that reads need no I/O. open()
 * fills the map from the rows on disk, and write_changed() commits to the database before it
 * updates the map and calls on_write. An in-memory store has no database and skips the commit.
 */
#include "platform/store/int_store.h"

#include <algorithm>

#include "platform/services/paths.h"
#include "platform/store/store_database.h"

namespace ff {

StoreError::StoreError(Kind kind, std::filesystem::path file, const std::string& message,
                       std::filesystem::path moved_to)
    : std::runtime_error(message), kind_(kind), file_(std::move(file)), moved_to_(std::move(moved_to)) {}

IntStore::IntStore(std::filesystem::path path, std::unique_ptr<StoreDatabase> db, Values values)
    : path_(std::move(path)), db_(std::move(db)), values_(std::move(values)) {}

// Defined here because the header only declares StoreDatabase, and unique_ptr needs the complete
// type to destroy it.
IntStore::~IntStore() = default;

std::unique_ptr<IntStore> IntStore::open(const std::filesystem::path& file) {
  StoreDatabase::Rows rows;
  auto db = StoreDatabase::open(file, rows);
  Values values;
  values.reserve(rows.size());
  for (auto& [key, value] : rows) values.emplace(std::move(key), value);
  return std::unique_ptr<IntStore>(new IntStore(file, std::move(db), std::move(values)));
}

std::unique_ptr<IntStore> IntStore::in_memory() {
  return std::unique_ptr<IntStore>(new IntStore({}, nullptr, {}));
}

// On a failed commit last_ is cleared first, since the entry it points to may be erased, and the
// exception is passed on without calling on_write.
void IntStore::write_changed(std::string_view key, int32_t value) {
  if (db_) {
    try {
      db_->put(key, value);
    } catch (const StoreError&) {
      // Whatever the disk holds now is what read() must answer.
      last_ = nullptr;
      try {
        if (std::optional<int32_t> on_disk = db_->committed(key))
          values_.insert_or_assign(std::string(key), *on_disk);
        else if (auto it = values_.find(key); it != values_.end())
          values_.erase(it);
      } catch (const StoreError&) {
        // Unreadable too: keep the last value known to be committed.
      }
      throw;
    }
  }
  last_ = &*values_.insert_or_assign(std::string(key), value).first;
  if (on_write) on_write(key, value, true);
}

std::vector<std::pair<std::string, int32_t>> IntStore::list() const {
  std::vector<std::pair<std::string, int32_t>> out(values_.begin(), values_.end());
  // Keys are unique, so the values never decide the order.
  std::sort(out.begin(), out.end());
  return out;
}

std::filesystem::path default_store_path() { return data_dir() / "store.db"; }

}  // namespace ff
