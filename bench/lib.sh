# The set-up the benchmark scripts share; sourced after `src` is set:
# a work directory removed at exit with every process listed in `pids`,
# and a throw-away HOME holding a Cloud Foundry login, with the stub cf
# first on PATH and no setting of the caller's that changes a run.
work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT

export HOME="$work/home" PATH="$src/testing:/usr/bin:/bin"
unset ZELCORA_HOME ZELCORA_TRACE ZELCORA_COLOR CF_HOME CF_VPN_OUTPUT CF_VPN_PSK NO_COLOR http_proxy https_proxy
mkdir -p "$HOME/.cf"
cat >"$HOME/.cf/config.json" <<'JSON'
{"ConfigVersion": 3, "Target": "https://api.zelcora.test", "AccessToken": "bearer x.y.z",
 "SpaceFields": {"Guid": "space-guid-1", "Name": "dev"}}
JSON
