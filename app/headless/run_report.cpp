/*
 * Turns an exception into printed lines and exit status 1, swaps the log's stderr output for a
 * filtered sink, and opens and closes the trace's stream. RunLog undoes its changes to the log on
 * destruction. A TraceTarget is opened before its stream is used, then closed to learn whether the
 * file took everything.
 */
#include "app/headless/run_report.h"

#include <string>
#include "app/headless/script.h"
#include "platform/core/errors.h"
#include "platform/services/settings.h"

namespace ff::app {

int report_failure(std::ostream& err, const char* command, const std::exception& e) {
  if (auto* load = dynamic_cast<const LoadError*>(&e)) {
    for (const LoadProblem& p : load->problems()) err << p.to_string() << "\n";
  } else if (auto* settings = dynamic_cast<const SettingsError*>(&e)) {
    for (const std::string& p : settings->problems()) err << p << "\n";
  } else if (dynamic_cast<const ScriptError*>(&e)) {
    err << e.what() << "\n";  // already "script:line: message"
  } else {
    err << "forgefire " << command << ": " << e.what() << "\n";
  }
  return 1;
}

RunLog::~RunLog() {
  // The sink holds a reference to the caller's stream, so that stream must outlive this object.
  if (sink_) log().remove_sink(sink_);
  log().set_stderr_enabled(was_);
}

void RunLog::print_problems_to(std::ostream& err) {
  if (sink_) return;
  sink_ = log().add_sink([&err](LogLevel level, std::string_view tag, std::string_view text) {
    if (level >= LogLevel::Warn) err << "[" << to_string(level) << "] " << tag << ": " << text << "\n";
  });
}

bool TraceTarget::open(const std::string& path, std::ostream& out, std::ostream& err, const char* command) {
  path_ = path;
  if (path == "-") {
    stream_ = &out;
  } else if (!path.empty()) {
    file_.open(path, std::ios::binary | std::ios::trunc);
    if (!file_) {
      err << "forgefire " << command << ": cannot write the trace to " << path << "\n";
      return false;
    }
    stream_ = &file_;
  }
  return true;
}

bool TraceTarget::close(std::ostream& err, const char* command) {
  // With no path or "-" the file was never opened, and a borrowed stream is left alone.
  if (!file_.is_open()) return true;
  // Flushed before closing so that buffered bytes which cannot be written still show in the
  // result.
  const bool whole = static_cast<bool>(file_.flush());
  file_.close();
  if (!whole) err << "forgefire " << command << ": the trace " << path_ << " could not be written completely\n";
  return whole;
}

}  // namespace ff::app
