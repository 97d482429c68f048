// What `forgefire run` and the headless `forgefire play` share in reporting a run: a failure
// printed one problem per line, the log kept off the terminal while a run goes, and where
// --trace sends the trace.
#pragma once
#include <exception>
#include <fstream>
#include <ostream>
#include <string>
#include "platform/services/log.h"

namespace ff::app {

// Prints a failure on `err`, one problem per line (content and settings problems come as lists,
// each already naming its file and place; a script problem names its line), and returns 1, the
// exit status of a failed run. Anything else is "forgefire COMMAND: what".
int report_failure(std::ostream& err, const char* command, const std::exception& e);

// While a run goes, log lines reach the trace (the host's own sink) and, once asked, `err` as
// "[level] tag: text" for warnings and errors. Ask once the first scene is open: problems before
// that are reported by the failure itself, so printing the log's line as well would say
// everything twice.
class RunLog {
 public:
  RunLog() : was_(log().stderr_enabled()) { log().set_stderr_enabled(false); }
  ~RunLog();
  RunLog(const RunLog&) = delete;
  RunLog& operator=(const RunLog&) = delete;

  void print_problems_to(std::ostream& err);

 private:
  bool was_;
  SinkId sink_ = 0;
};

// Where --trace sends the trace: nowhere (no path), `out` ("-") or a file, truncated.
class TraceTarget {
 public:
  // False, with the reason on `err`, when the file cannot be written.
  bool open(const std::string& path, std::ostream& out, std::ostream& err, const char* command);
  std::ostream* stream() const { return stream_; }
  // False, with the reason on `err`, when a file did not take the whole trace.
  bool close(std::ostream& err, const char* command);

 private:
  std::string path_;
  std::ofstream file_;
  std::ostream* stream_ = nullptr;
};

}  // namespace ff::app
