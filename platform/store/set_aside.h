// Moving a damaged store file out of the way without ever overwriting anything, so that the
// player's data can still be recovered by hand and a fresh store can take its place.
#pragma once
#include <filesystem>
#include <string>

namespace ff {

struct SetAsideResult {
  std::filesystem::path moved_to;  // empty when the file could not be moved
  std::string error;               // why not, when moved_to is empty
};

// Renames `file` to "<file>.corrupt-<local time>[-n]" and its SQLite companions (-wal, -shm,
// -journal) to the same name with their suffix, so the set keeps working as one database.
// Existing files are never replaced.
SetAsideResult set_aside(const std::filesystem::path& file);

// Makes the folder's entries (new and renamed files) durable. Best effort.
void sync_folder(const std::filesystem::path& folder);

}  // namespace ff
