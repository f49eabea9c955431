#!/usr/bin/env bash
# Keeps the C++ tidy: the formatting of src/, tests/ and fuzz/ against the root
# .clang-format, then clang-tidy with the root .clang-tidy over src/*.cc.
#
#   tools/lint.sh [BUILD_DIR]     check (BUILD_DIR holds compile_commands.json,
#                                 default build; configure it first)
#   tools/lint.sh --fix           rewrite the files in the project's style
#
# Environment: LINT_JOBS (files checked at once by clang-tidy, default nproc).
# Exits non-zero on any formatting difference or clang-tidy finding.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
format=$(command -v clang-format-14 || command -v clang-format)
tidy=$(command -v clang-tidy-14 || command -v clang-tidy)

mapfile -d '' sources < <(find src tests fuzz \( -name '*.cc' -o -name '*.h' \) -print0 | sort -z)

if [[ ${1:-} == --fix ]]; then
  "$format" -i "${sources[@]}"
  exit 0
fi

build=${1:-build}
[[ -f $build/compile_commands.json ]] ||
  { echo "lint: no $build/compile_commands.json; configure $build first (cmake -S . -B $build)" >&2; exit 2; }

status=0
if "$format" --dry-run --Werror "${sources[@]}"; then
  echo "clang-format: ${#sources[@]} files ok"
else
  echo "clang-format: differences above; run tools/lint.sh --fix"
  status=1
fi

mapfile -d '' units < <(find src -name '*.cc' -print0 | sort -z)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# One clang-tidy per file, as many at once as there are cores.
if printf '%s\0' "${units[@]}" |
  xargs -0 -n1 -P"${LINT_JOBS:-$(nproc)}" "$tidy" -p "$build" --quiet --extra-arg=-Wno-unknown-warning-option >"$log" 2>&1; then
  echo "clang-tidy: ${#units[@]} files ok"
else
  grep -E -A3 '(warning|error):' "$log" || cat "$log"
  echo "clang-tidy: findings above"
  status=1
fi
exit "$status"
