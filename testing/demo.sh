#!/bin/bash
# A short session of the vpn plug-in against the local VPN service stand-in:
# create a gateway, IKE and IPsec policies and a connection, list and show
# them (once as JSON for scripts), update and rename, delete everything.
#
#   testing/demo.sh [path/to/vpn-plugin]
#
# Without a path (and without $VPN_PLUGIN) it builds build/vpn-plugin first.
# Nothing is left running: the stand-in stops when this script ends.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
plugin=${1:-${VPN_PLUGIN:-}}
if [ -z "$plugin" ]; then
  plugin=$root/build/vpn-plugin
  if [ ! -f "$root/build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$root/build" >/dev/null
  fi
  cmake --build "$root/build" --target vpn-plugin >/dev/null
fi
plugin=$(cd "$(dirname "$plugin")" && pwd)/$(basename "$plugin")

work=$(mktemp -d)
# The stand-in also ends when its standard input (our coprocess pipe) closes,
# so it cannot outlive this script even when the trap does not run.
coproc SERVICE { exec /usr/bin/python3 "$root/testing/vpn_service.py" --port 0; }
service_pid=$SERVICE_PID
cleanup() {
  kill "$service_pid" 2>/dev/null || true
  wait "$service_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

read -r ready <&"${SERVICE[0]}"
port=${ready#READY http=}
port=${port%% *}

# A logged-in Cloud Foundry user targeting the space "dev", and the stub cf.
mkdir -p "$work/home/.cf"
cat >"$work/home/.cf/config.json" <<'EOF'
{
  "ConfigVersion": 3,
  "Target": "https://api.zelcora.example",
  "ApiVersion": "2.150.0",
  "AccessToken": "bearer x.y.z",
  "OrganizationFields": {"Guid": "org-guid-1", "Name": "acme"},
  "SpaceFields": {"Guid": "space-guid-1", "Name": "dev"}
}
EOF
export HOME=$work/home
export PATH=$root/testing:/usr/bin:/bin
export CF_VPN_ENDPOINT=http://127.0.0.1:$port
unset ZELCORA_HOME CF_HOME ZELCORA_TRACE

# Shows the command as the user would type it (pre-shared key masked), then runs it.
vpn() {
  local line='$ zelcora vpn' arg mask=0
  for arg in "$@"; do
    if [ "$mask" = 1 ]; then
      arg='********'
      mask=0
    elif [ "$arg" = "-k" ]; then
      mask=1
    fi
    if [[ "$arg" =~ ^[A-Za-z0-9_./:,@=+*-]+$ ]]; then
      line+=" $arg"
    else
      line+=" '$arg'"
    fi
  done
  printf '%s\n' "$line"
  "$plugin" "$@"
}

vpn gateway-create office-gw -t allSingleContainers -s dev
vpn ike-create office-ike -g office-gw -e aes-256 -pfs group14 -auth sha256 -lv 28800
vpn ipsec-create office-ipsec -g office-gw -e aes-256 -pfs group14 -lv 3600
# The pre-shared key comes from a file through CF_VPN_PSK, as the README
# advises for scripts: on the command line ps and the shell's history see it.
(umask 077 && printf '%s\n' 'demo-Pre-Shared-Key' >"$work/office.psk")
echo "\$ export CF_VPN_PSK=\"\$(cat office.psk)\""
CF_VPN_PSK=$(cat "$work/office.psk")
export CF_VPN_PSK
vpn connection-create office-link -g office-gw \
  -subnets '[192.168.10.0/24,192.168.20.0/24]' -cip 203.0.113.10 -d 'Head office' \
  -ike office-ike -ipsec office-ipsec -dpdact restart -dpdint 30 -dpdtout 120
unset CF_VPN_PSK

vpn gateways
vpn ikes
vpn ipsecs
vpn connections
vpn connection office-link

# For scripts: one JSON document on standard output, the messages on standard error.
echo "\$ CF_VPN_OUTPUT=json zelcora vpn connections | jq -r '.[] | [.name, .id, .status] | @tsv'"
CF_VPN_OUTPUT=json "$plugin" connections | jq -r '.[] | [.name, .id, .status] | @tsv'

vpn connection-update office-link -admin_state down -d 'Head office (maintenance)'
vpn ike-update office-ike -n office-ike-v2 -e aes-128
vpn ike office-ike-v2

# With ZELCORA_TRACE naming a file, the REST exchange is appended to it; the
# token and pre-shared keys appear masked.
ZELCORA_TRACE=$work/trace.log vpn connection office-link
echo "\$ cat trace.log"
cat "$work/trace.log"

vpn connection-delete office-link
vpn ipsec-delete office-ipsec
vpn ike-delete office-ike-v2
vpn gateway-delete office-gw
vpn connections
