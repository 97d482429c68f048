/*
 * Tries time-stamped names until one is free, renames the file to it, then moves the companions
 * under the same new base and syncs the folder. taken() screens a candidate and
 * rename_no_replace() claims it; its EEXIST answer sends set_aside() to the next number. The main
 * file moves first, so a failed companion leaves a partly moved set.
 */
#include "platform/store/set_aside.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <system_error>

namespace ff {

namespace {

namespace fs = std::filesystem;

constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

fs::path with_suffix(const fs::path& p, const std::string& suffix) {
  fs::path r = p;
  r += suffix;
  return r;
}

std::string local_stamp() {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
  return text;
}

// symlink_status does not follow links, so a dangling link counts as taken; an old companion also
// rules out its base name.
bool taken(const fs::path& base) {
  std::error_code ec;
  if (fs::exists(fs::symlink_status(base, ec))) return true;
  for (const char* c : kCompanions)
    if (fs::exists(fs::symlink_status(with_suffix(base, c), ec))) return true;
  return false;
}

// rename() that fails instead of replacing an existing target.
int rename_no_replace(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // The file system cannot refuse to replace; the name was checked to be free just before.
  std::error_code ec;
  if (fs::exists(fs::symlink_status(to, ec))) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

SetAsideResult set_aside(const fs::path& file) {
  const std::string stem = ".corrupt-" + local_stamp();
  for (int attempt = 0; attempt < 100; ++attempt) {
    // With stem S the tries run S, S-1, up to S-99, so files set aside within the same second stay
    // apart.
    fs::path target = with_suffix(file, attempt == 0 ? stem : stem + "-" + std::to_string(attempt));
    if (taken(target)) continue;
    int err = rename_no_replace(file, target);
    if (err == EEXIST) continue;  // someone took the name meanwhile
    if (err != 0) return {{}, std::strerror(err)};
    for (const char* c : kCompanions) {
      fs::path companion = with_suffix(file, c);
      std::error_code ec;
      if (!fs::exists(fs::symlink_status(companion, ec))) continue;
      // The main file has moved by now, so moved_to and error are both filled here.
      if (int cerr = rename_no_replace(companion, with_suffix(target, c)); cerr != 0)
        return {target, std::string("its ") + c + " file stayed behind: " + std::strerror(cerr)};
    }
    sync_folder(file.parent_path());
    return {target, {}};
  }
  return {{}, "no free name to move it to"};
}

void sync_folder(const fs::path& folder) {
  // A bare file name has an empty parent path, which means the current folder.
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace ff
