#include "trace/trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "base/strings.h"

namespace trace {
namespace {

// A line logger on a descriptor it owns: no prefix, one write per entry.
class LoggerImpl : public PrinterCloser {
 public:
  explicit LoggerImpl(int fd) : fd_(fd) {}
  // A replaced file logger releases its file; standard error stays open.
  ~LoggerImpl() override {
    if (fd_ > 2) ::close(fd_);
  }

  // Written as it is: an entry may be as large as an answer.
  void Print(std::string_view text) override { Output(text); }
  void Printf(std::string_view format, const base::Args& args) override {
    Output(base::Sprintf(format, args));
  }
  void Println(std::string_view text) override { Output(std::string(text) + "\n"); }
  void Write(std::string_view text) override {
    std::lock_guard<std::mutex> lock(mu_);
    if (fd_ >= 0) WriteAll(text);
  }

  base::Error Close() override {
    std::lock_guard<std::mutex> lock(mu_);
    if (fd_ < 0) return base::Error::New("close: file already closed");
    int fd = fd_;
    fd_ = -1;  // nothing is written after the close, even when it fails
    if (::close(fd) != 0) return base::Error::New("close: " + base::SystemErrorText(errno));
    return {};
  }

 private:
  void Output(std::string_view entry) {
    std::lock_guard<std::mutex> lock(mu_);
    if (fd_ < 0) return;
    if (WriteAll(entry) && (entry.empty() || entry.back() != '\n')) WriteAll("\n");
  }

  bool WriteAll(std::string_view text) {
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
      ssize_t n = ::write(fd_, p, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;  // the callers ignore write errors
      p += n;
      left -= static_cast<size_t>(n);
    }
    return true;
  }

  std::mutex mu_;
  int fd_;
};

std::unique_ptr<Printer>& Current() {
  static std::unique_ptr<Printer> logger = std::make_unique<NullLogger>();
  return logger;
}

}  // namespace

std::unique_ptr<Printer> NewLogger(std::string_view setting) {
  std::string lower = base::Lower(setting);
  if (lower.empty() || lower == "false") return std::make_unique<NullLogger>();
  if (lower == "true") return std::make_unique<LoggerImpl>(2);
  return NewFileLogger(std::string(setting));
}

std::unique_ptr<PrinterCloser> NewFileLogger(const std::string& path) {
  // It holds whole exchanges: a new file is the user's alone; an existing one keeps its mode. Links are
  // followed, so that /dev/stderr and a link the user made stay usable.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::string message = "open " + path + ": " + base::SystemErrorText(errno);
    auto logger = std::make_unique<LoggerImpl>(2);
    logger->Printf("An error occurred when creating log file '%s':\n%v\n\n", {path, message});
    return logger;
  }
  return std::make_unique<LoggerImpl>(fd);
}

Printer& Logger() { return *Current(); }

void InitLogger(std::string_view setting) { SetLogger(NewLogger(std::string(setting))); }

void SetLogger(std::unique_ptr<Printer> logger) {
  Current() = logger ? std::move(logger) : std::make_unique<NullLogger>();
}

bool Discarding() { return dynamic_cast<NullLogger*>(Current().get()) != nullptr; }

void CloseLogger() {
  if (auto* closer = dynamic_cast<PrinterCloser*>(Current().get())) closer->Close();
}

}  // namespace trace
