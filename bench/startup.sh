#!/usr/bin/env bash
# Start-up cost: `vpn-plugin SendMetadata` against /bin/true, side by side.
# Prints the ratio of the medians (the goal is at most 2).
set -euo pipefail
plugin=$(realpath "${1:-build/vpn-plugin}")
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home"
unset ZELCORA_HOME ZELCORA_TRACE ZELCORA_COLOR CF_HOME
"$plugin" SendMetadata >/dev/null  # first run creates the host file
hyperfine -N --warmup 50 --runs 1000 --export-json "$home/result.json" \
  "/bin/true" "$plugin SendMetadata" >/dev/null 2>&1
/usr/bin/python3 - "$home/result.json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
base, plugin = r[0]["median"], r[1]["median"]
print(f"/bin/true median:                 {base * 1e3:.3f} ms")
print(f"vpn-plugin SendMetadata median:   {plugin * 1e3:.3f} ms")
print(f"ratio (goal <= 2.0):              {plugin / base:.2f}")
PY
