// Running the Cloud Foundry tool `cf`, and two small helpers beside it.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/expected.h"

namespace runtime {

// Runs `cf` (found on PATH, no shell) with `args`, handing over ZELCORA_TRACE
// as CF_TRACE and the colour decision as CF_COLOR in an environment without
// the plug-in's CF_VPN_* variables; its output goes to the two sinks. A cf
// trace written to a temporary file is appended to the trace log, with the
// tokens of the Cloud Foundry file `cf_file` (as cf left it) masked.
base::Error InvokeCF(const std::vector<std::string>& args, const base::Expected<std::string>& cf_file,
                     std::ostream& stdout_sink, std::ostream& stderr_sink);

// True when the path's status can be read (links followed).
bool FileExists(const std::string& path);

// Orders two dotted versions: -1, 0 or 1. Digit-only segments compare by
// value; a longer version is greater only when its extra segments are not "0".
int CompareVersion(std::string_view first, std::string_view second);

}  // namespace runtime
