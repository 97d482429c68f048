/*
 * Appends progression events to a log file as JSON lines, syncing each one before it is reported
 * as recorded. Opening the log comes first: it scans the existing file for the highest sequence
 * number and for an unfinished last line, and both results steer later appends. An event then
 * passes through checks, redaction and serialisation to the append, which cuts the file back if
 * the write or sync fails. Only after a successful append does the sequence number advance and the
 * observer see the event.
 */
#include "platform/services/analytics.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/services/log.h"
#include "platform/services/settings.h"

namespace ff {

namespace {

constexpr std::string_view kTag = "analytics";
// The event log is read in full up to this size to find the last sequence number; beyond it
// only the tail is read (the last event is near the end, and events are short).
constexpr std::uintmax_t kFullScanLimit = 1 << 20;
constexpr std::uintmax_t kTailBytes = 64 * 1024;

// An enum with a fixed underlying type can hold any value of that type through a cast, so the
// range is checked at run time.
bool valid_status(ProgressionStatus s) {
  return s == ProgressionStatus::Start || s == ProgressionStatus::Complete ||
         s == ProgressionStatus::Fail;
}

std::string errno_text() { return std::strerror(errno); }

struct TailInfo {
  std::uint64_t last_seq = 0;
  bool ends_torn = false;
};

// Finds the highest `seq` among the complete lines (of the tail) of an existing event log.
std::optional<TailInfo> read_tail(const std::filesystem::path& file, std::string& error) {
  std::error_code ec;
  // A missing log is not an error: the zero sequence number makes the first event number 1.
  if (!std::filesystem::exists(file, ec)) return TailInfo{};
  std::uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec) {
    error = ec.message();
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = errno_text();
    return std::nullopt;
  }
  // A file of exactly 1 MiB is still read whole. One of 3 MiB (3145728 bytes) is read from byte
  // 3080192, the last 65536 bytes.
  std::uintmax_t start = size > kFullScanLimit ? size - kTailBytes : 0;
  in.seekg(static_cast<std::streamoff>(start));
  std::string text(static_cast<size_t>(size - start), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // The read may deliver fewer bytes than the size promised, so the padding zeros are cut off
  // before the last byte is tested for a newline.
  text.resize(static_cast<size_t>(in.gcount()));

  TailInfo info;
  info.ends_torn = !text.empty() && text.back() != '\n';
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) break;  // the torn tail, if any
    // With exceptions turned off, bad JSON gives a discarded value that fails is_object(). This is
    // how the line fragment at the start of a tail read, or a damaged line, is passed over without
    // ending the scan.
    auto line = nlohmann::json::parse(text.begin() + static_cast<std::ptrdiff_t>(pos),
                                      text.begin() + static_cast<std::ptrdiff_t>(end), nullptr,
                                      false);
    if (line.is_object() && line.contains("seq") && line["seq"].is_number_unsigned())
      info.last_seq = std::max(info.last_seq, line["seq"].get<std::uint64_t>());
    pos = end + 1;
  }
  return info;
}

// Syncing a file does not by itself guarantee that its name in the directory survives a crash, so
// the directory is synced too. This is best effort: failures are not reported.
void sync_directory(const std::filesystem::path& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::string_view to_string(ProgressionStatus status) {
  switch (status) {
    case ProgressionStatus::Start: return "Start";
    case ProgressionStatus::Complete: return "Complete";
    case ProgressionStatus::Fail: return "Fail";
  }
  return "Unknown";
}

AnalyticsConfig analytics_config_from(const Settings& settings) {
  return {settings.get_string("analytics", "game_key"),
          settings.get_string("analytics", "secret_key")};
}

nlohmann::json to_json(const ProgressionEvent& event) {
  return nlohmann::json{{"seq", event.seq},
                        {"status", to_string(event.status)},
                        {"status_code", static_cast<std::int32_t>(event.status)},
                        {"progression", event.progression},
                        {"score", event.score}};
}

Analytics::Analytics(std::filesystem::path data_dir) : data_dir_(std::move(data_dir)) {}

Analytics::~Analytics() {
  if (fd_ >= 0) ::close(fd_);
}

bool Analytics::initialise(const AnalyticsConfig& config) {
  // Both keys are registered before any message is logged, and even when the call goes on to fail.
  log().add_secret(config.game_key);
  log().add_secret(config.secret_key);
  std::vector<std::string> missing;
  if (config.game_key.empty()) missing.emplace_back("game_key");
  if (config.secret_key.empty()) missing.emplace_back("secret_key");
  if (!missing.empty()) {
    log().error(kTag, fmt::format("analytics not initialised: [analytics] {} is empty",
                                  fmt::join(missing, " and ")));
    return false;
  }
  // The descriptor and sequence number stay as they are. The new keys have already been checked,
  // so an empty key makes a repeated call return false while the log remains open.
  if (fd_ >= 0) {
    log().debug(kTag, "analytics initialised again; keeping the open event log");
    return true;
  }
  if (!open_event_log()) return false;
  log().info(kTag, fmt::format("analytics initialised; events go to {}", event_log_path().string()));
  return true;
}

bool Analytics::open_event_log() {
  const auto file = event_log_path();
  std::error_code ec;
  std::filesystem::create_directories(data_dir_, ec);
  if (ec) {
    log().error(kTag, fmt::format("analytics not initialised: cannot create {}: {}",
                                  data_dir_.string(), ec.message()));
    return false;
  }
  std::string error;
  auto tail = read_tail(file, error);
  if (!tail) {
    log().error(kTag, fmt::format("analytics not initialised: cannot read event log {}: {}",
                                  file.string(), error));
    return false;
  }
  // Must be asked before open(), since O_CREAT would make the file exist and the directory sync
  // for a new file would be skipped.
  bool existed = std::filesystem::exists(file, ec);
  // With O_APPEND each write goes to the current end of the file, so after a rollback the next
  // line lands at the shortened end without a seek.
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) {
    log().error(kTag, fmt::format("analytics not initialised: cannot open event log {}: {}",
                                  file.string(), errno_text()));
    return false;
  }
  if (!existed) sync_directory(data_dir_);
  if (tail->ends_torn) {
    log().warn(kTag, fmt::format("event log {} ends in an incomplete line (kept); the next "
                                 "event starts a new line", file.string()));
  }
  // Members change only after every step has succeeded. A failed open leaves fd_ at -1, so
  // initialised() stays false and a later attempt starts afresh.
  fd_ = fd;
  seq_ = tail->last_seq;
  need_newline_ = tail->ends_torn;
  return true;
}

bool Analytics::append_line(const std::string& line) {
  // The size before writing is the point to roll back to if the line cannot be completed.
  struct stat before {};
  if (::fstat(fd_, &before) != 0) return false;
  // If the file ends in `{"seq":4`, the newline closes that fragment so that the new object can be
  // parsed as a line of its own. The flag is cleared only on success, so a retry adds the newline
  // again.
  std::string data = need_newline_ ? "\n" + line : line;
  const char* p = data.data();
  size_t left = data.size();
  // write() may accept only part of the data or be interrupted by a signal. The loop continues
  // from the first unwritten byte and gives up on other errors.
  while (left > 0) {
    ssize_t n = ::write(fd_, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (left == 0 && ::fdatasync(fd_) == 0) {
    need_newline_ = false;
    return true;
  }
  // The rollback calls can overwrite errno, but record_progression() prints it as the reason for
  // the failure.
  int saved = errno;
  // Take back a partial or unsynced line so the log never holds an event we reported as lost.
  if (::ftruncate(fd_, before.st_size) == 0) ::fdatasync(fd_);
  errno = saved;
  return false;
}

bool Analytics::record_progression(ProgressionStatus status, std::string_view progression,
                                   std::int32_t score) {
  if (!valid_status(status)) {
    log().warn(kTag, fmt::format("progression event not sent: status {} is not Start (1), "
                                 "Complete (2) or Fail (3)",
                                 static_cast<std::int32_t>(status)));
    return false;
  }
  // The scrubbed name is used from here on, so the file, the messages and the observer get the
  // same text.
  const std::string name = redact(progression);
  if (fd_ < 0) {
    log().warn(kTag, fmt::format("progression event not sent: analytics is not initialised "
                                 "({} {} {})", to_string(status), name, score));
    return false;
  }
  if (name.empty()) {
    log().warn(kTag, fmt::format("progression event not sent: empty progression name ({} {})",
                                 to_string(status), score));
    return false;
  }

  // The number is only provisional until the append succeeds. With seq_ at 7, a failed event 8
  // leaves it at 7 and the next event is 8 again, without a gap.
  ProgressionEvent event{seq_ + 1, status, name, score};
  // Compact output escapes line breaks inside strings, which keeps one event on one line. The
  // replace handler substitutes invalid UTF-8 in the name, where the default handler would throw.
  std::string line =
      to_json(event).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  if (!append_line(line)) {
    log().error(kTag, fmt::format("progression event not sent: cannot write event log {}: {}",
                                  event_log_path().string(), errno_text()));
    return false;
  }
  seq_ = event.seq;
  log().debug(kTag, fmt::format("progression {} {} {}", to_string(status), name, score));
  // The event is already on disk, so a std::exception from the observer is logged and the result
  // is still true.
  if (observer_) {
    try {
      observer_(event);
    } catch (const std::exception& e) {
      log().error(kTag, fmt::format("analytics observer failed: {}", e.what()));
    }
  }
  return true;
}

}  // namespace ff
