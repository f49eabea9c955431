// The process-wide trace log, whose destination ZELCORA_TRACE picks.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/format.h"

namespace trace {

class Printer {
 public:
  virtual ~Printer() = default;
  // Writes the text as one entry, adding a newline when it lacks one.
  virtual void Print(std::string_view text) = 0;
  virtual void Printf(std::string_view format, const base::Args& args) = 0;
  virtual void Println(std::string_view text) = 0;
  // Writes `text` as it is, no newline added: a part of an entry too large
  // to be made whole first (a traced answer).
  virtual void Write(std::string_view text) = 0;
};

class PrinterCloser : public Printer {
 public:
  virtual base::Error Close() = 0;
};

class NullLogger : public Printer {
 public:
  void Print(std::string_view) override {}
  void Printf(std::string_view, const base::Args&) override {}
  void Println(std::string_view) override {}
  void Write(std::string_view) override {}
};

// "" / "false" (any case): NullLogger; "true": standard error; else a file.
std::unique_ptr<Printer> NewLogger(std::string_view setting);
// Appends to `path`, or reports the failure and writes to standard error.
std::unique_ptr<PrinterCloser> NewFileLogger(const std::string& path);

// The process-wide log; a NullLogger until InitLogger runs.
Printer& Logger();
// Start-up: Logger := NewLogger(`setting`, ZELCORA_TRACE as set). Call once.
void InitLogger(std::string_view setting);
// Replaces the process-wide log (start-up, and -v at the start of Run).
void SetLogger(std::unique_ptr<Printer> logger);
// True while the log writes nowhere, so callers can skip building entries.
bool Discarding();
// Closes the log when it can be closed (a file or standard error).
void CloseLogger();

}  // namespace trace
