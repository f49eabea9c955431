#!/usr/bin/env bash
# Peak memory against the answer's size, and the time to print a large
# list side by side with `curl | jq -r ... @tsv | column -t`.
#
#   bench/memory.sh [PLUGIN] [BASELINE_PLUGIN]
#
# Answers are static files served on 127.0.0.1: lists of IKE policies,
# lists of empty objects (rows of nothing but padding) and one gzip answer
# of empty objects that decodes to about 66 MB. For each it prints the
# answer's size, the peak resident memory of `vpn-plugin ikes` (GNU time's
# %M), their ratio (goal for the IKE lists: at most 4) and the exit status;
# every run is capped at 6 GiB of address space, so a runaway ends there.
# With BASELINE_PLUGIN (an older build) each line shows both. A "json" line
# does the same with CF_VPN_OUTPUT=json. Then the time of the 100,000-policy
# table against curl|jq|column (goal: ratio <= 0.5), and of the JSON form
# against curl|jq -c (the same array).
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
plugin=$(realpath "${1:-$src/build/vpn-plugin}")
baseline=${2:+$(realpath "$2")}
# shellcheck source=bench/lib.sh
. "$src/bench/lib.sh"

# The answers, one file each; NAME.gz is sent with Content-Encoding: gzip.
mkdir -p "$work/static"
/usr/bin/python3 - "$work/static" <<'PY'
import gzip, json, sys
d = sys.argv[1]
def ike(i):
    return {"id": f"id-{i}", "tenant_id": "t", "name": f"ike-{i}", "description": "policy",
            "encryption_algorithm": "aes-256", "pfs": "group14", "ike_version": "v2",
            "negotiation_mode": "main", "auth_algorithm": "sha256",
            "lifetime": {"units": "seconds", "value": 3600}}
for n in (1000, 10000, 100000):
    with open(f"{d}/ike{n}", "w") as f:
        json.dump({"ikepolicies": [ike(i) for i in range(n)]}, f)
# About 1 MB and 10 MB of empty objects.
for mb in (1, 10):
    n = mb * 1000000 // 3
    with open(f"{d}/empty{mb}mb", "w") as f:
        f.write('{"ikepolicies":[' + ",".join(["{}"] * n) + "]}")
n = 66000000 // 3
with gzip.open(f"{d}/empty66mb-gzip.gz", "wb", compresslevel=9) as f:
    f.write(('{"ikepolicies":[' + ",".join(["{}"] * n) + "]}").encode())
PY

serve_static "$work/static"
base="http://127.0.0.1:$port"

# Peak resident KiB and exit status of one run, capped at 6 GiB.
peak() {
  local bin=$1 name=$2 form=${3:-table} status=0
  (ulimit -v $((6 << 20)); CF_VPN_ENDPOINT="$base/$name" CF_VPN_OUTPUT=$form /usr/bin/time -o "$work/time" -f %M \
    "$bin" ikes >/dev/null 2>&1) || status=$?
  echo "$(tail -n1 "$work/time") $status"
}

decoded_size() {
  if [[ -f $work/static/$1.gz ]]; then gzip -dc "$work/static/$1.gz" | wc -c; else stat -c %s "$work/static/$1"; fi
}

mb() { awk -v v="$1" -v d="$2" 'BEGIN { printf "%.1f", v / d }'; }
ratio() { awk -v k="$1" -v s="$2" 'BEGIN { printf "%.2f", k * 1024 / s }'; }
printf '%-18s %10s %12s %7s %5s' answer "size (MB)" "peak (MB)" ratio exit
[[ -n $baseline ]] && printf ' %14s %7s %5s' "baseline (MB)" ratio exit
echo
for line in ike1000 ike10000 ike100000 empty1mb empty10mb empty66mb-gzip ike100000:json empty10mb:json; do
  name=${line%%:*} form=table
  [[ $line == *:json ]] && form=json
  size=$(decoded_size "$name")
  read -r kib status < <(peak "$plugin" "$name" "$form")
  printf '%-18s %10s %12s %7s %5s' "$line" "$(mb "$size" 1000000)" "$(mb "$kib" 1024)" "$(ratio "$kib" "$size")" "$status"
  if [[ -n $baseline ]]; then
    read -r kib status < <(peak "$baseline" "$name" "$form")
    printf ' %14s %7s %5s' "$(mb "$kib" 1024)" "$(ratio "$kib" "$size")" "$status"
  fi
  echo
done

# The same table from the same answer with the usual tools.
cat >"$work/jq.sh" <<EOF2
#!/bin/sh
curl -s "$base/ike100000/v3/vpns/ikepolicies" |
  jq -r '.ikepolicies[] | [.name, .description, .encryption_algorithm, .pfs, .ike_version,
         .negotiation_mode, .auth_algorithm, (.lifetime.value // "")] | @tsv' | column -t -s '	'
EOF2
chmod +x "$work/jq.sh"
cat >"$work/jq-json.sh" <<EOF2
#!/bin/sh
curl -s "$base/ike100000/v3/vpns/ikepolicies" | jq -c '.ikepolicies'
EOF2
chmod +x "$work/jq-json.sh"
commands=("$work/jq.sh" "env CF_VPN_ENDPOINT=$base/ike100000 $plugin ikes"
  "$work/jq-json.sh" "env CF_VPN_ENDPOINT=$base/ike100000 CF_VPN_OUTPUT=json $plugin ikes")
[[ -n $baseline ]] && commands+=("env CF_VPN_ENDPOINT=$base/ike100000 $baseline ikes")
hyperfine -N --warmup 1 --runs 7 --output=null --export-json "$work/time.json" "${commands[@]}" >/dev/null 2>&1
/usr/bin/python3 - "$work/time.json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
jq, plugin = r[0]["median"], r[1]["median"]
print(f"\n100,000 IKE policies, median of 7:")
print(f"curl | jq @tsv | column -t:      {jq:8.3f} s")
print(f"vpn-plugin ikes:                 {plugin:8.3f} s   ratio {plugin / jq:.2f} (goal <= 0.5)")
jqc, js = r[2]["median"], r[3]["median"]
print(f"curl | jq -c .ikepolicies:       {jqc:8.3f} s")
print(f"CF_VPN_OUTPUT=json vpn-plugin:   {js:8.3f} s   ratio {js / jqc:.2f}")
if len(r) > 4:
    print(f"baseline vpn-plugin ikes:        {r[4]['median']:8.3f} s   ratio {r[4]['median'] / jq:.2f}")
PY
