// Shared pieces of the fuzz targets: silenced console streams, the
// process-wide texts as start-up sets them, and input splitting.
#pragma once

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "cli/options.h"
#include "i18n/translate.h"
#include "terminal/color.h"
#include "terminal/std_streams.h"
#include "vpn/settings.h"

namespace fuzz {

// Accepts and drops everything: printing is exercised, not kept.
class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

inline std::ostream& NullStream() {
  static NullBuffer buffer;
  static std::ostream stream(&buffer);
  return stream;
}

// Standard output and error of the product go nowhere; libFuzzer's own
// report is written with stdio and stays visible.
inline void SilenceConsole() {
  std::cout.rdbuf(NullStream().rdbuf());
  std::cerr.rdbuf(NullStream().rdbuf());
  // The product's streams keep their buffers reachable here: like the
  // streams, they are never destroyed, and the leak check would see them.
  static std::streambuf* const kStdoutBuffer = terminal::Stdout().rdbuf(NullStream().rdbuf());
  static std::streambuf* const kStderrBuffer = terminal::Stderr().rdbuf(NullStream().rdbuf());
  (void)kStdoutBuffer;
  (void)kStderrBuffer;
}

// The state start-up leaves behind: no trace, no colour, English texts.
inline void InitProcess() {
  unsetenv(vpn::kTraceVariable);
  unsetenv(vpn::kEndpointVariable);
  terminal::ColorVariables colors;
  colors.zelcora_color = "false";
  terminal::SetColorVariables(colors);
  terminal::InitColorSupport();
  i18n::SetT(i18n::InitWithLocale("en_US"));
  cli::InitOptionTexts("", vpn::kTraceVariable, vpn::kEndpointVariable);
  SilenceConsole();
}

// The words of an input separated by NUL bytes (a final NUL ends the last word).
inline std::vector<std::string> SplitAtNul(std::string_view data) {
  std::vector<std::string> words;
  if (data.empty()) return words;
  size_t start = 0;
  for (;;) {
    size_t nul = data.find('\0', start);
    if (nul == std::string_view::npos) {
      words.emplace_back(data.substr(start));
      return words;
    }
    words.emplace_back(data.substr(start, nul - start));
    start = nul + 1;
    if (start == data.size()) return words;
  }
}

// A private directory for one fuzzing process, on tmpfs when there is one.
// Directories left by processes that died on a crash are removed.
inline std::string PrivateDir(const char* tag) {
  std::string base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
  const std::string prefix = std::string("vpn-fuzz-") + tag + "-";
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(base, ec)) {
    std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) != 0) continue;
    pid_t owner = static_cast<pid_t>(std::atol(name.c_str() + prefix.size()));
    if (owner > 0 && ::kill(owner, 0) != 0 && errno == ESRCH) std::filesystem::remove_all(entry.path(), ec);
  }
  std::string dir = base + "/" + prefix + std::to_string(::getpid());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// The message is the failure's text; trapping here makes libFuzzer keep the input.
[[noreturn]] inline void Violation(const std::string& what) {
  std::fprintf(stderr, "fuzz property violated: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace fuzz
