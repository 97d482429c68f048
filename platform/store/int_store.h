// The persisted integer store: signed 32-bit integers under case-sensitive keys that survive
// restarts without an explicit save.
//
// Every write() that changes a value is durable when it returns (SQLite in WAL mode with a
// full sync at each commit). The whole store is mirrored in memory, so read() is a map lookup
// and writing the value already stored does no I/O at all: the forge writes one key every
// frame. A file store holds an exclusive lock for its lifetime, so two running games cannot
// share (and clobber) one file.
//
// Pitfalls:
// - Opening a damaged file throws StoreError of kind Corrupt after moving the file (and its
//   -wal) aside; it is never repaired or overwritten in place. Opening the path again starts
//   an empty store.
// - A failed write throws StoreError of kind WriteFailed and the store keeps reporting what
//   is on disk; it is never reported as saved.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ff {

class StoreError : public std::runtime_error {
 public:
  enum class Kind {
    Unavailable,  // cannot be created, opened or written: missing folder, read-only, a folder
    Locked,       // another running game holds the file
    Corrupt,      // damaged; moved aside to moved_to() when that was possible
    NotAStore,    // a sound database that is not ours (or from a newer version); left untouched
    WriteFailed,  // a write at run time did not reach the disk (disk full, I/O error)
  };
  StoreError(Kind kind, std::filesystem::path file, const std::string& message,
             std::filesystem::path moved_to = {});
  Kind kind() const { return kind_; }
  const std::filesystem::path& file() const { return file_; }
  const std::filesystem::path& moved_to() const { return moved_to_; }

 private:
  Kind kind_;
  std::filesystem::path file_;
  std::filesystem::path moved_to_;
};

class StoreDatabase;

class IntStore {
 public:
  // Opens (creating if needed, with its folder) the store file. Throws StoreError naming the file.
  static std::unique_ptr<IntStore> open(const std::filesystem::path& file);
  // A store that lives only as long as the object, for tests and throwaway runs.
  static std::unique_ptr<IntStore> in_memory();
  ~IntStore();
  IntStore(const IntStore&) = delete;
  IntStore& operator=(const IntStore&) = delete;

  // The value last written under `key`, or `default_value` if it was never written.
  int32_t read(std::string_view key, int32_t default_value) const {
    auto it = values_.find(key);
    return it == values_.end() ? default_value : it->second;
  }
  std::optional<int32_t> find(std::string_view key) const {
    auto it = values_.find(key);
    return it == values_.end() ? std::nullopt : std::optional<int32_t>(it->second);
  }
  // Replaces the value; durable on return. Throws StoreError (WriteFailed) if it is not.
  void write(std::string_view key, int32_t value) {
    // The per-frame case first: the key written last, with the value it already has.
    if (last_ && last_->second == value && last_->first == key) return unchanged(key, value);
    auto it = values_.find(key);
    if (it != values_.end() && it->second == value) {
      last_ = &*it;
      return unchanged(key, value);
    }
    write_changed(key, value);
  }
  // Every key with its value, sorted by key (byte order).
  std::vector<std::pair<std::string, int32_t>> list() const;
  // The store file; empty for an in-memory store.
  const std::filesystem::path& path() const { return path_; }

  // Called after every successful write() call, for the trace; `changed` is false when the
  // value was already stored (and nothing was written to disk).
  std::function<void(std::string_view key, int32_t value, bool changed)> on_write;

 private:
  // FNV-1a: keys are a few bytes long, where it beats the general-purpose string hash.
  struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const {
      uint64_t h = 14695981039346656037ull;
      for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
      return static_cast<size_t>(h);
    }
  };
  using Values = std::unordered_map<std::string, int32_t, KeyHash, std::equal_to<>>;

  IntStore(std::filesystem::path path, std::unique_ptr<StoreDatabase> db, Values values);
  void write_changed(std::string_view key, int32_t value);
  void unchanged(std::string_view key, int32_t value) {
    if (on_write) on_write(key, value, false);
  }

  std::filesystem::path path_;
  std::unique_ptr<StoreDatabase> db_;  // null for an in-memory store
  Values values_;                      // mirrors what is committed on disk
  Values::value_type* last_ = nullptr;  // entry of the last write (map nodes do not move)
};

// data_dir()/store.db: $XDG_DATA_HOME/forgefire/store.db, else ~/.local/share/forgefire/store.db,
// or inside the folder given to set_data_dir(). Throws std::runtime_error without a home folder.
std::filesystem::path default_store_path();

}  // namespace ff
