#include "runtime/cf_tool.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "base/format.h"
#include "base/secrets.h"
#include "base/strings.h"
#include "runtime/cf_config.h"
#include "runtime/files.h"
#include "runtime/os_error.h"
#include "runtime/temp_files.h"
#include "terminal/color.h"
#include "trace/trace.h"

extern char** environ;

namespace runtime {
namespace {

constexpr std::string_view kDumpFailed = "\n\nAn error occurred when dumping cf logs.\n\n";

base::Error SpawnError(int errnum) {
  if (errnum == ENOENT) return base::Error::New("exec: \"cf\": executable file not found in $PATH");
  if (errnum == EACCES) return base::Error::New("exec: \"cf\": permission denied");
  return base::Error::New("fork/exec cf: " + base::SystemErrorText(errnum));
}

// Copies what arrives on the two pipes to the two sinks until both close;
// poll keeps a full pipe from stalling the child while the other is read.
bool CopyOutput(int out_fd, int err_fd, std::ostream& stdout_sink, std::ostream& stderr_sink) {
  struct pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::ostream* sinks[2] = {&stdout_sink, &stderr_sink};
  bool copied = true;
  char buf[16384];
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      copied = false;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (n < 0) copied = false;
        ::close(fds[i].fd);
        fds[i].fd = -1;
        continue;
      }
      try {
        // A failing sink is still drained so the child never blocks.
        if (copied) sinks[i]->write(buf, n);
        if (!*sinks[i]) copied = false;
      } catch (const std::ios_base::failure&) {
        copied = false;
      }
    }
  }
  for (const auto& p : fds) {
    if (p.fd >= 0) ::close(p.fd);
  }
  return copied;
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

base::Error RunCF(const std::vector<std::string>& args, std::vector<std::string> env,
                  std::ostream& stdout_sink, std::ostream& stderr_sink) {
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
  int rc = ::posix_spawnp(&pid, "cf", &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  if (rc != 0) {
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    return SpawnError(rc);
  }

  bool copied = CopyOutput(out_pipe[0], err_pipe[0], stdout_sink, stderr_sink);

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return base::Error::New("wait: " + base::SystemErrorText(errno));
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    return base::Error::New(base::Sprintf("exit status %d", {WEXITSTATUS(status)}));
  }
  if (WIFSIGNALED(status)) {
    std::string name = ::strsignal(WTERMSIG(status));
    if (!name.empty()) name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    return base::Error::New("signal: " + name);
  }
  if (!copied) return base::Error::New("copying the output of cf failed");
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

// Appends cf's own trace to the trace log and removes the file.
void DumpTrace(const std::string& path, const base::Expected<std::string>& cf_file) {
  if (auto content = ReadWholeFile(path)) {
    trace::Logger().Print(MaskCfTrace(*content, cf_file));
  } else {
    trace::Logger().Print(kDumpFailed);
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

base::Error InvokeCF(const std::vector<std::string>& args, const base::Expected<std::string>& cf_file,
                     std::ostream& stdout_sink, std::ostream& stderr_sink) {
  const std::string setting = base::Lower(base::Env("ZELCORA_TRACE"));
  std::string trace_path;
  std::optional<TempFileGuard> guard;
  std::string cf_trace = setting;
  if (!(setting.empty() || setting == "true" || setting == "false")) {
    std::string dir = base::Env("TMPDIR");
    if (dir.empty()) dir = "/tmp";
    std::string name = JoinPath({dir, "cf_trace_tmpXXXXXX"});
    int fd = CreateTempFile(name, guard);
    if (fd < 0) return PathError("open", JoinPath({dir, "cf_trace_tmp*"}), errno);
    ::close(fd);
    trace_path = name;
    cf_trace = trace_path;
  }

  base::Error err =
      RunCF(args, ChildEnvironment(cf_trace, terminal::ColorsEnabled()), stdout_sink, stderr_sink);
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
