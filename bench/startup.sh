#!/usr/bin/env bash
# Start-up cost: `vpn-plugin SendMetadata` against /bin/true, side by side.
# Several short rounds, each timing both, so a drift of the machine's speed
# hits both alike; prints the median ratio (the goal is at most 1.3).
set -euo pipefail
plugin=$(realpath "${1:-build/vpn-plugin}")
rounds=${ROUNDS:-7}
runs=${RUNS:-300}
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home"
unset ZELCORA_HOME ZELCORA_TRACE ZELCORA_COLOR CF_HOME
"$plugin" SendMetadata >/dev/null  # first run creates the host file
for round in $(seq "$rounds"); do
  hyperfine -N --warmup 30 --runs "$runs" --export-json "$home/round$round.json" \
    "/bin/true" "$plugin SendMetadata" >/dev/null 2>&1
done
/usr/bin/python3 - "$home" "$rounds" <<'PY'
import json, statistics, sys
home, rounds = sys.argv[1], int(sys.argv[2])
results = [json.load(open(f"{home}/round{i + 1}.json"))["results"] for i in range(rounds)]
base = [r[0]["median"] for r in results]
plugin = [r[1]["median"] for r in results]
ratios = [p / b for p, b in zip(plugin, base)]
print(f"/bin/true median:                 {statistics.median(base) * 1e3:.3f} ms")
print(f"vpn-plugin SendMetadata median:   {statistics.median(plugin) * 1e3:.3f} ms")
print(f"ratio per round:                  {' '.join(f'{r:.2f}' for r in ratios)}")
print(f"ratio (goal <= 1.3):              {statistics.median(ratios):.2f}")
PY
