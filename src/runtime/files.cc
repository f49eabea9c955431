#include "runtime/files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>
#include <vector>

#include "base/format.h"
#include "base/json_walk.h"
#include "base/strings.h"
#include "runtime/os_error.h"
#include "runtime/temp_files.h"

namespace runtime {
namespace {

// The decoder's message without its library prefix.
base::Error DecodeError(const nlohmann::json::exception& e) {
  return base::Error::New(std::string(base::JsonErrorText(e.what())));
}

std::string ParentDir(const std::string& path) {
  std::string parent = std::filesystem::path(path).parent_path().string();
  return parent.empty() ? "." : parent;
}

// Creates `dir` and every missing parent with mode 0700.
base::Error MkdirAll(const std::string& dir) {
  struct stat st;
  if (::stat(dir.c_str(), &st) == 0) {
    return S_ISDIR(st.st_mode) ? base::Error() : PathError("mkdir", dir, ENOTDIR);
  }
  std::string parent = std::filesystem::path(dir).parent_path().string();
  if (!parent.empty() && parent != dir) {
    if (base::Error err = MkdirAll(parent)) return err;
  }
  if (::mkdir(dir.c_str(), 0700) != 0) {
    int e = errno;
    if (::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {};
    return PathError("mkdir", dir, e);
  }
  return {};
}

// A symbolic link stays a link: the file it points to is the one replaced.
std::string ResolveTarget(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

base::Error WriteAll(int fd, const std::string& content, const std::string& path) {
  const char* p = content.data();
  size_t left = content.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return PathError("write", path, errno);
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return {};
}

// The home directory of the user's entry in the password database, or "".
std::string PasswordHome() {
  std::vector<char> buf(16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  while (::getpwuid_r(::getuid(), &entry, buf.data(), buf.size(), &found) == ERANGE &&
         buf.size() < (1u << 20)) {
    buf.resize(buf.size() * 2);
  }
  return found && found->pw_dir ? std::string(found->pw_dir) : std::string();
}

// `name` inside `dir`, when there is a directory.
base::Expected<std::string> Below(base::Expected<std::string> dir, const std::string& name) {
  if (!dir) return dir;
  return JoinPath({*dir, name});
}

}  // namespace

std::string JoinPath(std::initializer_list<std::string> parts) {
  std::string joined;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    if (!joined.empty()) joined += '/';
    joined += part;
  }
  if (joined.empty()) return joined;
  std::string normal = std::filesystem::path(joined).lexically_normal().string();
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return normal;
}

base::Expected<std::string> UserHomeDir(const HomeVariables& variables) {
  std::string home = variables.home_drive + variables.home_path;
  if (home.empty()) home = variables.user_profile;
  if (home.empty()) home = variables.home;
  if (!home.empty()) return home;
  static const std::string kPasswordHome = PasswordHome();
  if (!kPasswordHome.empty()) return kPasswordHome;
  return base::Error::New(
      base::Sprintf("no home directory: %s is unset or empty and user %d has none in the password database",
                    {std::string(kHomeVariable), static_cast<int>(::getuid())}));
}

HomeDirs ResolveHomeDirs(const HomeVariables& variables) {
  const std::string& zelcora_home = variables.zelcora_home;
  const std::string& cf_home = variables.cf_home;
  base::Expected<std::string> home = std::string();
  if (zelcora_home.empty() || cf_home.empty()) home = UserHomeDir(variables);
  auto below = [&home](const std::string& chosen, std::initializer_list<std::string> parts) {
    if (chosen.empty() && !home) return home;
    std::string path = chosen.empty() ? *home : chosen;
    for (const std::string& part : parts) path = JoinPath({path, part});
    return base::Expected<std::string>(path);
  };
  return HomeDirs{below(zelcora_home, {".zelcora"}), below(cf_home, {".cf", "config.json"})};
}

base::Expected<std::string> PluginDir(const base::Expected<std::string>& host_dir,
                                      const std::string& plugin_name) {
  return Below(Below(host_dir, "plugins"), plugin_name);
}

base::Expected<nlohmann::ordered_json> DecodeJson(std::string_view text) {
  nlohmann::ordered_json parsed;
  try {
    parsed = nlohmann::ordered_json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    return DecodeError(e);
  }
  // Measured without recursion, for the same reason the limit exists.
  if (base::JsonDepth(parsed) > kMaxJsonDepth) return base::Error::New("exceeded max depth");
  return parsed;
}

base::Expected<std::string> ReadWholeFile(const std::string& path) {
  // Opened without waiting, so a FIFO cannot hold the run before it is refused.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return PathError("open", path, errno);
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    int e = errno;
    ::close(fd);
    return PathError("read", path, e);
  }
  if (!S_ISREG(st.st_mode)) {
    // A FIFO or a device is never read: it may block or never end.
    ::close(fd);
    if (S_ISDIR(st.st_mode)) return PathError("read", path, EISDIR);
    return base::Error::New("read " + path + ": not a regular file");
  }
  // Read straight into the string: configuration files are small, and a large
  // buffer on the stack costs every run its pages.
  std::string data;
  size_t used = 0;
  for (;;) {
    if (used == data.size()) data.resize(std::max<size_t>(4096, data.size() * 2));
    ssize_t n = ::read(fd, data.data() + used, data.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      return PathError("read", path, e);
    }
    if (n == 0) break;
    used += static_cast<size_t>(n);
  }
  ::close(fd);
  data.resize(used);
  return data;
}

base::Error WriteFileAtomic(const std::string& path, const std::string& content) {
  // No file has an empty name: nothing is made in the current directory for it.
  if (path.empty()) return PathError("open", path, ENOENT);
  const std::string target = ResolveTarget(path);
  const std::string dir = ParentDir(target);

  struct stat existing;
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  if (!exists) {
    if (base::Error err = MkdirAll(dir)) return err;
  }

  std::string tmp = dir + "/." + std::filesystem::path(target).filename().string() + ".tmp-XXXXXX";
  std::optional<TempFileGuard> guard;
  int fd = CreateTempFile(tmp, guard);  // created with mode 0600
  if (fd < 0) return PathError("open", path, errno);

  base::Error err;
  if (exists) {
    // Keep the replaced file's owner and permission bits.
    if (::fchown(fd, existing.st_uid, existing.st_gid) != 0) {
      // Not permitted for an ordinary user on someone else's file: keep ours.
    }
    if (::fchmod(fd, existing.st_mode & 07777) != 0) err = PathError("chmod", path, errno);
  }
  if (!err) err = WriteAll(fd, content, path);
  if (!err && ::fsync(fd) != 0) err = PathError("sync", path, errno);
  if (::close(fd) != 0 && !err) err = PathError("close", path, errno);
  if (!err && ::rename(tmp.c_str(), target.c_str()) != 0) err = PathError("rename", path, errno);
  if (err) {
    ::unlink(tmp.c_str());
    return err;
  }
  // Make the rename itself durable; a failure here loses nothing already written.
  int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    (void)::fsync(dir_fd);
    ::close(dir_fd);
  }
  return {};
}

base::Error DiskPersistor::Load(nlohmann::ordered_json& target) {
  auto content = ReadWholeFile(file_path_);
  if (!content) return content.GetError();
  auto decoded = DecodeJson(*content);
  if (!decoded) return decoded.GetError();
  target = std::move(*decoded);
  return {};
}

base::Error DiskPersistor::Save(const nlohmann::ordered_json& value) {
  std::string text;
  try {
    text = value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  } catch (const nlohmann::json::exception& e) {
    return DecodeError(e);
  }
  return WriteFileAtomic(file_path_, text);
}

}  // namespace runtime
