#!/usr/bin/env bash
# One request end to end: `vpn-plugin ikes` against the service stand-in,
# side by side with the same work done by the curl command line tool (the
# stub cf once, then one request with the same headers). Prints the ratio of
# the medians (goal: at most 1.0), then the time to print list answers of
# 10,000 and 100,000 IKE policies (which must grow linearly).
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
plugin=$(realpath "${1:-$src/build/vpn-plugin}")
# shellcheck source=bench/lib.sh
. "$src/bench/lib.sh"

# The stand-in, holding a handful of IKE policies.
coproc SERVICE { exec /usr/bin/python3 "$src/testing/vpn_service.py" --port 0; }
pids+=("$SERVICE_PID")
read -r ready <&"${SERVICE[0]}"
port=${ready#READY http=}; port=${port%% *}
export CF_VPN_ENDPOINT="http://127.0.0.1:$port"
for i in 1 2 3 4 5; do
  "$plugin" ike-create "ike-$i" -g gw -e aes-256 -lv 3600 >/dev/null 2>&1
done

cat >"$work/baseline.sh" <<EOF2
#!/bin/sh
token=\$(cf oauth-token | sed -n 's/.*bearer //p')
exec curl -s -H 'Accept: application/json' -H "X-Auth-Token: \$token" -H 'X-Auth-Project-Id: space-guid-1' \
  "$CF_VPN_ENDPOINT/v3/vpns/ikepolicies"
EOF2
chmod +x "$work/baseline.sh"

hyperfine -N --warmup 5 --runs 60 --export-json "$work/request.json" \
  "$work/baseline.sh" "$plugin ikes" >/dev/null 2>&1

# Large list answers, served as static files so the server costs nothing.
mkdir -p "$work/static/v3/vpns"
/usr/bin/python3 - "$work/static" <<'PY'
import json, sys
for n in (10000, 100000):
    items = [{"id": f"id-{i}", "tenant_id": "t", "name": f"ike-{i}", "description": "policy",
              "encryption_algorithm": "aes-256", "pfs": "group14", "ike_version": "v2",
              "negotiation_mode": "main", "auth_algorithm": "sha256",
              "lifetime": {"units": "seconds", "value": 3600}} for i in range(n)]
    with open(f"{sys.argv[1]}/v3/vpns/ikes{n}", "w") as f:
        json.dump({"ikepolicies": items}, f)
PY
static_port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
/usr/bin/python3 -m http.server "$static_port" --bind 127.0.0.1 --directory "$work/static" >/dev/null 2>&1 &
pids+=("$!")
for _ in $(seq 50); do curl -s -o /dev/null "http://127.0.0.1:$static_port/" && break; sleep 0.1; done

# The plug-in asks for /ikepolicies; point each run at the file of its size.
for n in 10000 100000; do
  mkdir -p "$work/static/n$n/v3/vpns"
  ln -sf "$work/static/v3/vpns/ikes$n" "$work/static/n$n/v3/vpns/ikepolicies"
done
hyperfine -N --warmup 1 --runs 5 --export-json "$work/lists.json" \
  "curl -s -o /dev/null http://127.0.0.1:$static_port/n10000/v3/vpns/ikepolicies" \
  "curl -s -o /dev/null http://127.0.0.1:$static_port/n100000/v3/vpns/ikepolicies" \
  >/dev/null 2>&1
for n in 10000 100000; do
  CF_VPN_ENDPOINT="http://127.0.0.1:$static_port/n$n" hyperfine -N --warmup 1 --runs 5 \
    --export-json "$work/list$n.json" --output=null "$plugin ikes" >/dev/null 2>&1
done

/usr/bin/python3 - "$work" <<'PY'
import json, sys
w = sys.argv[1]
med = lambda f, i=0: json.load(open(f"{w}/{f}"))["results"][i]["median"]
base, plugin = med("request.json", 0), med("request.json", 1)
print(f"baseline (cf + curl) median:     {base * 1e3:8.2f} ms")
print(f"vpn-plugin ikes median:          {plugin * 1e3:8.2f} ms")
print(f"ratio (goal <= 1.0):             {plugin / base:8.2f}")
fetch = {10000: med("lists.json", 0), 100000: med("lists.json", 1)}
total = {n: med(f"list{n}.json") for n in (10000, 100000)}
for n in (10000, 100000):
    print(f"list of {n:>6} IKE policies:      {total[n]:8.3f} s in all, {total[n] - fetch[n]:8.3f} s "
          f"beyond fetching it with curl")
print(f"growth 100,000 / 10,000 (linear: about 10): {(total[100000] - fetch[100000]) / (total[10000] - fetch[10000]):.1f}")
PY
