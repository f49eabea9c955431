// Running the Cloud Foundry tool `cf`, and two small helpers beside it.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/expected.h"

namespace runtime {

// The most of cf's output (both streams together) that is read: a token
// takes a few kilobytes.
constexpr size_t kMaxCfOutput = size_t{1} << 20;

// Why a run of cf was cut short; the errors InvokeCF returns wrap them.
const base::Error& ErrCfTimedOut();
const base::Error& ErrCfOutputTooLarge();

// What a run of cf takes of the plug-in's environment, as main read it ("" when unset).
struct CfVariables {
  std::string trace{};    // ZELCORA_TRACE
  std::string tmp_dir{};  // TMPDIR: where cf's trace goes, else /tmp
};

// Runs `cf` (found on PATH, no shell) with `args`, handing over ZELCORA_TRACE
// (`variables.trace`) as CF_TRACE and the colour decision as CF_COLOR in an environment without
// the plug-in's CF_VPN_* variables; its output goes to the two sinks. A cf
// trace goes to a file in a directory of its own (mode 0700) and is appended
// to the trace log, with the tokens of the Cloud Foundry file `cf_file` (as
// cf left it) masked. cf runs in a process group of its own. A cf still
// running at `deadline`, or writing more than kMaxCfOutput on standard output
// and not ending within a grace, is ended with its group (SIGTERM, then
// SIGKILL) and waited for; so is what it started when that still holds its
// pipes after cf ended. A cf that ended by itself with a failing status fails
// by that status, whatever it wrote. On every way out, a signal that ends the
// run included, cf and its group are ended and the directory removed.
base::Error InvokeCF(const std::vector<std::string>& args, const base::Expected<std::string>& cf_file,
                     const CfVariables& variables, std::ostream& stdout_sink, std::ostream& stderr_sink,
                     std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);

// True when the path's status can be read (links followed).
bool FileExists(const std::string& path);

// Orders two dotted versions: -1, 0 or 1. Digit-only segments compare by
// value; a longer version is greater only when its extra segments are not "0".
int CompareVersion(std::string_view first, std::string_view second);

}  // namespace runtime
