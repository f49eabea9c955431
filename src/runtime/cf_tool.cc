#include "runtime/cf_tool.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "base/fatal_signals.h"
#include "base/format.h"
#include "base/secrets.h"
#include "base/strings.h"
#include "runtime/cf_config.h"
#include "runtime/files.h"
#include "runtime/os_error.h"
#include "terminal/color.h"
#include "trace/trace.h"

extern char** environ;

namespace runtime {
namespace {

constexpr std::string_view kDumpFailed = "\n\nAn error occurred when dumping cf logs.\n\n";

using Clock = std::chrono::steady_clock;
using Deadline = std::optional<Clock::time_point>;

// How long cf has to end after SIGTERM before SIGKILL, in steps of the wait.
constexpr int kGraceMilliseconds = 1000;
constexpr int kGraceStepMilliseconds = 10;
// A trace larger than this is not read: cf writes a few kilobytes for a token.
constexpr size_t kMaxTrace = size_t{16} << 20;
// Subdirectories cf might leave in its trace directory, removed this deep.
constexpr int kMaxTreeDepth = 8;

// What the handler of a signal that ends the run must still undo of a run of
// cf: the child, until it is reaped, and its trace directory. The path is
// written before it is marked, and read only while marked.
std::atomic<pid_t> running_child{0};
char trace_dir[PATH_MAX];
std::atomic<bool> trace_dir_set{false};

// Whether `pid` has ended, without reaping it. Async-signal-safe.
bool HasEnded(pid_t pid) {
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
    if (errno != EINTR) return true;  // nothing to wait for: the reaping says why
  }
  return info.si_pid == pid;
}

// Ends cf (`pid`, the leader of its own process group) and everything it
// started with it: SIGTERM to the group, a grace for cf to end, SIGKILL to
// what is left of the group. Reaps cf and returns its wait status.
// Async-signal-safe.
int EndChild(pid_t pid) {
  ::kill(-pid, SIGTERM);
  ::kill(-pid, SIGCONT);  // a stopped member acts on the SIGTERM only once it runs
  for (int waited = 0; waited < kGraceMilliseconds && !HasEnded(pid); waited += kGraceStepMilliseconds) {
    ::poll(nullptr, 0, kGraceStepMilliseconds);
  }
  // cf is not reaped yet, so its number still names its group and no other.
  ::kill(-pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

bool IsDotEntry(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Removes `name` (relative to the directory `at`, or a path with AT_FDCWD),
// a directory with everything in it. Async-signal-safe: no allocation.
void RemoveTree(int at, const char* name, int depth) {
  if (::unlinkat(at, name, 0) == 0 || errno == ENOENT || depth > kMaxTreeDepth) return;
  const int fd = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    alignas(dirent64) char entries[2048];
    ssize_t n = 0;
    while ((n = ::getdents64(fd, entries, sizeof entries)) > 0) {
      for (ssize_t at_byte = 0; at_byte < n;) {
        const auto* entry = reinterpret_cast<const dirent64*>(entries + at_byte);
        at_byte += entry->d_reclen;
        if (!IsDotEntry(entry->d_name)) RemoveTree(fd, entry->d_name, depth + 1);
      }
    }
    ::close(fd);
  }
  ::unlinkat(at, name, AT_REMOVEDIR);
}

// Registered with the handler of the signals that end a run: cf does not
// outlive the plug-in, nor its trace (tokens included) the run.
void EndCfAndRemoveItsTrace() {
  const pid_t pid = running_child.exchange(0);
  if (pid > 0) EndChild(pid);
  if (trace_dir_set.load()) RemoveTree(AT_FDCWD, trace_dir, 0);
}

// The directory of cf's trace for one run: made with mode 0700 and known to
// the signal handler in one step, removed with its contents when it goes.
class TraceDir {
 public:
  TraceDir() = default;
  ~TraceDir() {
    if (path_.empty()) return;
    base::FatalSignalsHeld held;
    RemoveTree(AT_FDCWD, path_.c_str(), 0);
    trace_dir_set.store(false);
  }
  TraceDir(const TraceDir&) = delete;
  TraceDir& operator=(const TraceDir&) = delete;

  // mkdtemp of `name_template`; false with errno set when it fails.
  bool Make(std::string name_template) {
    if (name_template.size() >= sizeof trace_dir) {
      errno = ENAMETOOLONG;
      return false;
    }
    base::FatalSignalsHeld held;
    if (!::mkdtemp(name_template.data())) return false;
    std::memcpy(trace_dir, name_template.c_str(), name_template.size() + 1);
    trace_dir_set.store(true);
    path_ = std::move(name_template);
    return true;
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

base::Error SpawnError(int errnum) {
  if (errnum == ENOENT) return base::Error::New("exec: \"cf\": executable file not found in $PATH");
  if (errnum == EACCES) return base::Error::New("exec: \"cf\": permission denied");
  return base::Error::New("fork/exec cf: " + base::SystemErrorText(errnum));
}

// "signal: killed" and the like, for a cf that a signal ended.
base::Error SignalError(int status) {
  std::string name = ::strsignal(WTERMSIG(status));
  if (!name.empty()) name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
  return base::Error::New("signal: " + name);
}

// Milliseconds until `deadline` for poll, rounded up; -1 for none.
int PollTimeout(const Deadline& deadline) {
  if (!deadline) return -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<decltype(left)>(left, 0, INT_MAX));
}

enum class Copied { Whole, TimedOut, TooMuch };

struct CopyOutcome {
  Copied copied = Copied::Whole;
  bool ended = false;  // cf ended on its own (not yet reaped)
  bool held = false;   // and something it started still holds its pipes
};

// How often cf is looked at when the system cannot tell us it ended.
constexpr int kEndCheckMilliseconds = 20;
// What is read of a pipe once cf has ended: all it wrote before fits a pipe.
constexpr size_t kAfterEndDrain = size_t{1} << 20;

// The earlier of two deadlines.
Deadline Earlier(const Deadline& a, const Deadline& b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

// Copies what arrives on the two pipes until cf (`pid`) ends, the deadline
// passes, or its standard output passed kMaxCfOutput and it did not end
// within a grace after that. Standard output goes to `stdout_sink`; the first
// kMaxCfOutput bytes of standard error to `stderr_sink`, the rest is drained
// and dropped: warnings are no failure. Once cf has ended what it wrote is
// taken, and a pipe that something it started still holds is not waited for.
// poll keeps a full pipe from stalling the child while the other is read.
// `sunk` turns false when a read or a sink failed.
CopyOutcome CopyOutput(pid_t pid, int out_fd, int err_fd, std::ostream& stdout_sink,
                       std::ostream& stderr_sink, const Deadline& deadline, bool& sunk) {
  // Readable once cf has ended; without it cf is looked at between reads. (The
  // C library's own wrapper is declared without C linkage in some versions.)
  const int pid_fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  struct pollfd fds[3] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}, {pid_fd, POLLIN, 0}};
  std::ostream* sinks[2] = {&stdout_sink, &stderr_sink};
  size_t taken[2] = {0, 0};
  CopyOutcome outcome;
  Deadline limit = deadline;
  char buf[16384];
  // Reads once from pipe `i`: the bytes read, 0 when nothing was there or it closed.
  auto read_once = [&](int i) -> size_t {
    ssize_t n = 0;
    do {
      n = ::read(fds[i].fd, buf, sizeof buf);
    } while (n < 0 && errno == EINTR);
    if (n < 0 && errno == EAGAIN) return 0;
    if (n <= 0) {
      if (n < 0) sunk = false;
      ::close(fds[i].fd);
      fds[i].fd = -1;
      return 0;
    }
    size_t keep = static_cast<size_t>(n);
    if (keep > kMaxCfOutput - taken[i]) {
      keep = kMaxCfOutput - taken[i];
      if (i == 0 && outcome.copied == Copied::Whole) {
        // Nothing more is kept; a grace to end on its own lets cf's exit status decide.
        outcome.copied = Copied::TooMuch;
        limit = Earlier(deadline, Clock::now() + std::chrono::milliseconds(kGraceMilliseconds));
      }
    }
    taken[i] += keep;
    try {
      // A failing sink is still drained so the child never blocks.
      if (sunk && keep > 0) sinks[i]->write(buf, static_cast<std::streamsize>(keep));
      if (!*sinks[i]) sunk = false;
    } catch (const std::ios_base::failure&) {
      sunk = false;
    }
    return static_cast<size_t>(n);
  };
  for (;;) {
    if (pid_fd < 0 && HasEnded(pid)) outcome.ended = true;
    if (outcome.ended) break;
    int timeout = PollTimeout(limit);
    if (timeout == 0) {
      if (outcome.copied == Copied::Whole) outcome.copied = Copied::TimedOut;
      break;
    }
    if (pid_fd < 0) timeout = timeout < 0 ? kEndCheckMilliseconds : std::min(timeout, kEndCheckMilliseconds);
    const int ready = ::poll(fds, 3, timeout);
    if (ready < 0) {
      if (errno == EINTR) continue;
      sunk = false;
      break;
    }
    if (pid_fd >= 0 && fds[2].revents != 0) outcome.ended = true;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd >= 0 && fds[i].revents != 0) read_once(i);
    }
  }
  if (outcome.ended) {
    // What cf wrote before it ended is in the pipes already.
    for (int i = 0; i < 2; ++i) {
      size_t drained = 0;
      while (fds[i].fd >= 0 && drained < kAfterEndDrain) {
        const size_t n = read_once(i);
        if (n == 0) break;
        drained += n;
      }
    }
    outcome.held = fds[0].fd >= 0 || fds[1].fd >= 0;
  }
  for (const auto& p : fds) {
    if (p.fd >= 0) ::close(p.fd);
  }
  return outcome;
}

// The child's environment: ours without the plug-in's own switches (CF_VPN_*:
// the pre-shared keys, an endpoint that may hold a password), which cf has no
// use for, and with what it is told about tracing and colour.
std::vector<std::string> ChildEnvironment(const std::string& cf_trace, bool color) {
  std::vector<std::string> env;
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string_view var(*entry);
    std::string_view name = var.substr(0, var.find('='));
    if (name.starts_with("CF_VPN_") || name == "CF_TRACE" || name == "CF_COLOR") continue;
    env.emplace_back(var);
  }
  env.emplace_back("CF_TRACE=" + cf_trace);
  env.emplace_back(color ? "CF_COLOR=true" : "CF_COLOR=false");
  return env;
}

// posix_spawnp with the ending signals held until the child is known to the
// signal handler, so no signal finds it running and unknown. The child
// starts with the signal mask the run had. Returns 0 or the error number.
int Spawn(pid_t& pid, const posix_spawn_file_actions_t& actions, char* const* argv, char* const* envp) {
  sigset_t run_mask;
  ::pthread_sigmask(SIG_SETMASK, nullptr, &run_mask);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setsigmask(&attr, &run_mask);
  // A group of its own: whatever cf starts is ended with it.
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
  int rc = 0;
  {
    base::FatalSignalsHeld held;
    rc = ::posix_spawnp(&pid, "cf", &actions, &attr, argv, envp);
    if (rc == 0) running_child.store(pid);
  }
  posix_spawnattr_destroy(&attr);
  return rc;
}

base::Error RunCF(const std::vector<std::string>& args, std::vector<std::string> env,
                  std::ostream& stdout_sink, std::ostream& stderr_sink, const Deadline& deadline) {
  int out_pipe[2];
  int err_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) return base::Error::New("pipe: " + base::SystemErrorText(errno));
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) {
    int e = errno;
    ::close(out_pipe[0]);
    ::close(out_pipe[1]);
    return base::Error::New("pipe: " + base::SystemErrorText(e));
  }

  std::vector<std::string> storage;
  storage.reserve(args.size() + 1);
  storage.emplace_back("cf");
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);
  pid_t pid = 0;
  int rc = Spawn(pid, actions, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  if (rc != 0) {
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    return SpawnError(rc);
  }

  for (int fd : {out_pipe[0], err_pipe[0]}) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  bool sunk = true;
  const CopyOutcome outcome =
      CopyOutput(pid, out_pipe[0], err_pipe[0], stdout_sink, stderr_sink, deadline, sunk);

  int status = 0;
  int wait_errno = 0;
  {
    // Reaped and forgotten together: the signal handler never signals a reaped pid.
    base::FatalSignalsHeld held;
    if (outcome.ended && !outcome.held) {
      while (::waitpid(pid, &status, 0) < 0) {
        if (errno == EINTR) continue;
        wait_errno = errno;
        break;
      }
    } else {
      // Still running, or ended with what it started holding its pipes.
      status = EndChild(pid);
    }
    running_child.store(0);
  }
  // cf's own verdict comes first when it ended by itself; then what cut it short.
  if (outcome.ended && wait_errno == 0) {
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
      return base::Error::New(base::Sprintf("exit status %d", {WEXITSTATUS(status)}));
    }
    if (WIFSIGNALED(status)) return SignalError(status);
  }
  if (outcome.copied == Copied::TimedOut) return ErrCfTimedOut();
  if (outcome.copied == Copied::TooMuch) return ErrCfOutputTooLarge();
  if (wait_errno != 0) return base::Error::New("wait: " + base::SystemErrorText(wait_errno));
  if (!outcome.ended || !sunk) return base::Error::New("copying the output of cf failed");
  return {};
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The values found in cf's trace: masked where they were found, whatever
// their length, and as secrets wherever else they stand.
struct FoundValues {
  base::Secrets secrets;
  std::vector<std::pair<size_t, size_t>> spans;  // [begin, end) in the text

  void Add(const std::string& text, size_t begin, size_t end) {
    end = std::min(end, text.size());
    if (begin >= end) return;
    spans.emplace_back(begin, end);
    secrets.Add(std::string_view(text).substr(begin, end - begin));
  }

  std::string Mask(const std::string& text) {
    std::sort(spans.begin(), spans.end());
    std::string out;
    size_t copied = 0;
    for (const auto& [begin, end] : spans) {
      if (end <= copied) continue;
      if (begin >= copied) {
        out.append(text, copied, begin - copied);
        out += base::kRedactionMask;
      }
      copied = end;
    }
    out.append(text, copied, std::string::npos);
    return secrets.Mask(out);
  }
};

// Adds every value that follows one of `keys` in `text` (`lower` is its
// lower-case copy) up to a byte of `ends`; keys match in any letter case.
void AddValuesAfter(const std::string& text, const std::string& lower,
                    std::initializer_list<std::string_view> keys, std::string_view ends, FoundValues& found) {
  for (std::string_view key : keys) {
    for (size_t at = lower.find(key); at != std::string::npos; at = lower.find(key, at + 1)) {
      size_t begin = at + key.size();
      while (begin < text.size() && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
      found.Add(text, begin, text.find_first_of(ends, begin));
    }
  }
}

// Adds the string value of every JSON member named one of `names`, in any
// letter case and however it is spaced ("name" : "value"), as it is written.
void AddMemberValues(const std::string& text, const std::string& lower,
                     std::initializer_list<std::string_view> names, FoundValues& found) {
  for (std::string_view name : names) {
    std::string quoted = "\"";
    quoted += name;
    quoted += '"';
    for (size_t at = lower.find(quoted); at != std::string::npos; at = lower.find(quoted, at + 1)) {
      size_t i = at + quoted.size();
      while (i < text.size() && IsBlank(text[i])) ++i;
      if (i >= text.size() || text[i] != ':') continue;
      ++i;
      while (i < text.size() && IsBlank(text[i])) ++i;
      if (i >= text.size() || text[i] != '"') continue;
      const size_t begin = ++i;
      while (i < text.size() && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
      found.Add(text, begin, i);
    }
  }
}

// cf's own trace shows the tokens it sent and received: whatever follows
// "bearer", an Authorization or a cookie header, a token, password or client
// secret member or form field, and the tokens of the Cloud Foundry file
// `cf_file`, are masked wherever they stand.
std::string MaskCfTrace(const std::string& text, const base::Expected<std::string>& cf_file) {
  FoundValues found;
  const std::string lower = base::Lower(text);
  AddValuesAfter(text, lower, {"bearer "}, " \t\r\n\"',;&", found);
  AddValuesAfter(text, lower, {"authorization:", "cookie:"}, "\r\n", found);
  AddMemberValues(text, lower, {"access_token", "refresh_token", "id_token", "password", "client_secret"},
                  found);
  AddValuesAfter(text, lower, {"access_token=", "refresh_token=", "id_token=", "password=", "client_secret="},
                 "& \t\r\n", found);
  // Read after cf ran: a token it refreshed is the one its trace shows.
  CFConfig file(cf_file, nullptr);
  std::string access = file.AccessToken();
  found.secrets.Add(access.starts_with("bearer ") ? std::string_view(access).substr(7)
                                                  : std::string_view(access));
  found.secrets.Add(file.RefreshToken());
  return found.Mask(text);
}

// cf's trace when it is a regular file of at most kMaxTrace bytes; a FIFO
// put in its place does not stall the run.
bool ReadTrace(const std::string& path, std::string& content) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool read_whole = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  std::string data;
  size_t used = 0;
  while (read_whole) {
    if (used == data.size()) data.resize(std::min(std::max<size_t>(4096, data.size() * 2), kMaxTrace + 1));
    const ssize_t n = ::read(fd, data.data() + used, data.size() - used);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      read_whole = n == 0;
      break;
    }
    used += static_cast<size_t>(n);
    if (used > kMaxTrace) read_whole = false;
  }
  ::close(fd);
  if (!read_whole) return false;
  data.resize(used);
  content = std::move(data);
  return true;
}

// Appends cf's own trace to the trace log and removes the file.
void DumpTrace(const std::string& path, const base::Expected<std::string>& cf_file) {
  std::string content;
  if (!ReadTrace(path, content)) {
    trace::Logger().Print(kDumpFailed);
  } else {
    trace::Logger().Print(MaskCfTrace(content, cf_file));
  }
  ::unlink(path.c_str());
}

bool IsDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Two segments that differ as text.
int CompareSegments(std::string_view a, std::string_view b) {
  if (IsDigits(a) && IsDigits(b)) {
    std::string_view x = a.substr(std::min(a.find_first_not_of('0'), a.size()));
    std::string_view y = b.substr(std::min(b.find_first_not_of('0'), b.size()));
    if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
    if (int c = x.compare(y); c != 0) return c < 0 ? -1 : 1;
    // Same value written differently ("01" and "1"): fall back to the text.
  }
  return a.compare(b) < 0 ? -1 : 1;
}

}  // namespace

const base::Error& ErrCfTimedOut() {
  static const base::Error kErr = base::Error::New("cf was still running at the deadline");
  return kErr;
}

const base::Error& ErrCfOutputTooLarge() {
  static const base::Error kErr =
      base::Error::New(base::Sprintf("cf wrote more than %d bytes", {static_cast<long>(kMaxCfOutput)}));
  return kErr;
}

base::Error InvokeCF(const std::vector<std::string>& args, const base::Expected<std::string>& cf_file,
                     const CfVariables& variables, std::ostream& stdout_sink, std::ostream& stderr_sink,
                     std::optional<std::chrono::steady_clock::time_point> deadline) {
  base::OnFatalSignal(EndCfAndRemoveItsTrace);
  const std::string setting = base::Lower(variables.trace);
  std::string trace_path;
  TraceDir dir;
  std::string cf_trace = setting;
  if (!(setting.empty() || setting == "true" || setting == "false")) {
    std::string tmp = variables.tmp_dir;
    if (tmp.empty()) tmp = "/tmp";
    // A directory only the user can enter: cf writes its trace with the
    // umask's mode, and another user must not read the tokens in it.
    if (!dir.Make(JoinPath({tmp, "cf_trace_tmpXXXXXX"}))) {
      const int e = errno;
      return PathError("open", JoinPath({tmp, "cf_trace_tmp*"}), e);
    }
    std::string name = JoinPath({dir.Path(), "cf_trace_tmpXXXXXX"});
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
      const int e = errno;
      return PathError("open", JoinPath({dir.Path(), "cf_trace_tmp*"}), e);
    }
    ::close(fd);
    trace_path = name;
    cf_trace = trace_path;
  }

  base::Error err =
      RunCF(args, ChildEnvironment(cf_trace, terminal::ColorsEnabled()), stdout_sink, stderr_sink, deadline);
  if (!trace_path.empty()) DumpTrace(trace_path, cf_file);
  return err;
}

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

int CompareVersion(std::string_view first, std::string_view second) {
  const std::vector<std::string_view> a = base::SplitViews(first, '.');
  const std::vector<std::string_view> b = base::SplitViews(second, '.');
  size_t i = 0;
  for (; i < a.size() && i < b.size(); ++i) {
    if (a[i] != b[i]) return CompareSegments(a[i], b[i]);
  }
  for (size_t j = i; j < b.size(); ++j) {
    if (b[j] != "0") return -1;
  }
  for (size_t j = i; j < a.size(); ++j) {
    if (a[j] != "0") return 1;
  }
  return 0;
}

}  // namespace runtime
