#!/usr/bin/env bash
# How close a large list comes to the cost of fetching it: 100,000 IKE
# policies shaped like the service's (ids, a 60-byte description, the
# tenant, the gateway, the lifetime; about 43 MB), served as one static
# answer on 127.0.0.1.
#
#   bench/list.sh [PLUGIN] [BASELINE_PLUGIN]      RUNS=5 by default
#
# Prints the medians of `vpn-plugin ikes` (table) and of
# `CF_VPN_OUTPUT=json vpn-plugin ikes` against `curl -s -o /dev/null` of the
# same answer (goals: at most 3x each) and against the jq pipelines, then the
# peak resident memory of both forms (GNU time's %M) against the answer's
# size (goal for the table: at most 1.5x). Each round runs every command
# once, one after the other, so a drift of the machine's speed hits all of
# them alike. With BASELINE_PLUGIN (an older build) its figures are printed
# beside the plug-in's, from the same rounds.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
plugin=$(realpath "${1:-$src/build/vpn-plugin}")
baseline=${2:+$(realpath "$2")}
runs=${RUNS:-5}
# shellcheck source=bench/lib.sh
. "$src/bench/lib.sh"

# Fixed seed: every run of the script serves the same bytes.
mkdir -p "$work/static"
/usr/bin/python3 - "$work/static/ikes" <<'PY'
import json, random, sys, uuid
rng = random.Random(19)
def uid():
    return str(uuid.UUID(int=rng.getrandbits(128), version=4))
tenant = "7c1e1a34c0d84b1d9a2c5d0f3e6b8a90"
gateways = [uid() for _ in range(40)]
words = "site tunnel to the branch office in region with rotating keys for backup traffic".split()
def description(i):
    text = f"policy {i:06d}:"
    while len(text) < 60:
        text += " " + rng.choice(words)
    return text[:60]
def ike(i):
    return {"id": uid(), "tenant_id": tenant, "name": f"ike-{i:06d}", "description": description(i),
            "encryption_algorithm": "aes-256", "pfs": "group14", "ike_version": "v2",
            "negotiation_mode": "main", "auth_algorithm": "sha256",
            "lifetime": {"units": "seconds", "value": 3600}, "gateway_uuid": gateways[i % len(gateways)]}
with open(sys.argv[1], "w") as f:
    json.dump({"ikepolicies": [ike(i) for i in range(100000)]}, f)
PY
size=$(stat -c %s "$work/static/ikes")

serve_static "$work/static"
export CF_VPN_ENDPOINT="http://127.0.0.1:$port/ikes"
url="$CF_VPN_ENDPOINT/v3/vpns/ikepolicies"

cat >"$work/jq-table.sh" <<EOF2
#!/bin/sh
curl -s "$url" |
  jq -r '.ikepolicies[] | [.name, .description, .encryption_algorithm, .pfs, .ike_version,
         .negotiation_mode, .auth_algorithm, (.lifetime.value // "")] | @tsv' | column -t -s '	'
EOF2
cat >"$work/jq-json.sh" <<EOF2
#!/bin/sh
curl -s "$url" | jq -c '[.ikepolicies[]]'
EOF2
chmod +x "$work/jq-table.sh" "$work/jq-json.sh"

commands=("curl -s -o /dev/null $url" "$plugin ikes" "env CF_VPN_OUTPUT=json $plugin ikes"
  "$work/jq-table.sh" "$work/jq-json.sh")
[[ -n $baseline ]] && commands+=("$baseline ikes" "env CF_VPN_OUTPUT=json $baseline ikes")

# A first run of each fills the caches; the plug-in's runs also show that
# the answer was printed whole, since a failed one would time nothing useful.
check() {
  local bin=$1 rows
  rows=$("$bin" ikes 2>"$work/err" | wc -l) || true
  ((rows >= 100000)) || { cat "$work/err" >&2; echo "$bin ikes printed $rows lines, not 100,000 rows" >&2; exit 1; }
  rows=$(CF_VPN_OUTPUT=json "$bin" ikes 2>"$work/err" | jq length 2>/dev/null) || true
  ((rows == 100000)) || { cat "$work/err" >&2; echo "CF_VPN_OUTPUT=json $bin ikes gave ${rows:-no} policies, not 100,000" >&2; exit 1; }
}
curl -s -o /dev/null "$url"
check "$plugin"
[[ -n $baseline ]] && check "$baseline"
"$work/jq-table.sh" >/dev/null
"$work/jq-json.sh" >/dev/null

for round in $(seq "$runs"); do
  hyperfine -N --runs 1 --style none --output=null --export-json "$work/round$round.json" "${commands[@]}" \
    >/dev/null 2>"$work/hyperfine.err" || { cat "$work/hyperfine.err" >&2; exit 1; }
done

# Peak resident KiB and exit status of one run, capped at 6 GiB of address
# space so that a runaway ends there.
peak() {
  local bin=$1 status=0 form=()
  [[ $2 == json ]] && form=(CF_VPN_OUTPUT=json)
  (ulimit -v $((6 << 20)); env "${form[@]}" /usr/bin/time -o "$work/time" -f %M "$bin" ikes >/dev/null 2>&1) ||
    status=$?
  echo "$(tail -n1 "$work/time") $status"
}
# The peak varies from run to run, so it is a median too.
memory=
builds=(plugin)
[[ -n $baseline ]] && builds+=(baseline)
for build in "${builds[@]}"; do
  for form in table json; do
    for _ in $(seq "$runs"); do memory+="$build $form $(peak "${!build}" "$form")"$'\n'; done
  done
done

/usr/bin/python3 - "$work" "$runs" "$size" "${baseline:+1}" "$memory" <<'PY'
import json, statistics, sys
work, runs, size, has_baseline, memory = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4] == "1", sys.argv[5]
rounds = [[r["times"][0] for r in json.load(open(f"{work}/round{i + 1}.json"))["results"]] for i in range(runs)]
med = [statistics.median(column) for column in zip(*rounds)]
curl, jq_table, jq_json = med[0], med[3], med[4]
builds = [("plug-in", med[1], med[2])] + ([("baseline", med[5], med[6])] if has_baseline else [])

print(f"100,000 IKE policies, a {size / 1e6:.1f} MB answer; median of {runs} rounds, each running every command once")
print()
head = f"{'':38}"
for name, _, _ in builds:
    head += f" {name + ' (s)':>13} {'x curl':>7} {'x jq':>6}"
print(head + f" {'goal':>12}")
def row(label, times, jq, goal=""):
    line = f"{label:38}"
    for t in times:
        line += f" {t:13.3f} {t / curl:7.2f} {t / jq:6.2f}"
    return line + f" {goal:>12}"
print(f"{'curl -s -o /dev/null':38} {curl:13.3f} {1:7.2f}")
print(f"{'curl | jq -r ... @tsv | column -t':38} {jq_table:13.3f} {jq_table / curl:7.2f} {1:6.2f}")
print(f"{'curl | jq -c [.ikepolicies[]]':38} {jq_json:13.3f} {jq_json / curl:7.2f} {1:6.2f}")
print(row("vpn-plugin ikes", [b[1] for b in builds], jq_table, "<= 3x curl"))
print(row("CF_VPN_OUTPUT=json vpn-plugin ikes", [b[2] for b in builds], jq_json, "<= 3x curl"))
print()
per_round = lambda i: " ".join(f"{r[i] / r[0]:.1f}" for r in rounds)
print(f"curl per round (s): {' '.join(f'{r[0]:.3f}' for r in rounds)}")
print(f"x curl per round, table: {per_round(1)}; json: {per_round(2)}")
if has_baseline:
    print(f"x curl per round, baseline table: {per_round(5)}; json: {per_round(6)}")

print()
runs_of = {}
for line in memory.splitlines():
    build, form, kib, status = line.split()
    runs_of.setdefault((build, form), []).append((int(kib), int(status)))
# Median KiB and the worst exit status, by build (plug-in first) and form.
peaks = [(statistics.median([k for k, _ in r]), max(s for _, s in r)) for r in runs_of.values()]
head = f"{f'peak memory, median of {runs}':38}"
for name, _, _ in builds:
    head += f" {name + ' (MB)':>13} {'x answer':>9} {'exit':>5}"
print(head + f" {'goal':>12}")
for form, offset, goal in (("vpn-plugin ikes", 0, "<= 1.5x"), ("CF_VPN_OUTPUT=json vpn-plugin ikes", 1, "")):
    line = f"{form:38}"
    for b in range(len(builds)):
        kib, status = peaks[2 * b + offset]
        line += f" {kib / 1024:13.1f} {kib * 1024 / size:9.2f} {status:>5}"
    print(line + f" {goal:>12}")

print()
table, js = builds[0][1] / curl, builds[0][2] / curl
table_peak = peaks[0][0] * 1024 / size
verdict = lambda ok: "met" if ok else "not met"
print(f"goals: table {table:.1f}x curl (<= 3) {verdict(table <= 3)}; json {js:.1f}x curl (<= 3) {verdict(js <= 3)}; "
      f"table peak {table_peak:.2f}x answer (<= 1.5) {verdict(table_peak <= 1.5)}")
PY
