# The set-up the benchmark scripts share; sourced after `src` is set:
# a work directory removed at exit with every process listed in `pids`,
# and a throw-away HOME holding a Cloud Foundry login, with the stub cf
# first on PATH and no setting of the caller's that changes a run; and
# serve_static, the one server of static answers.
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

# Serves the files of directory $1 on 127.0.0.1 and sets `port`: a request
# for /NAME/... is answered with the file NAME, or with NAME.gz sent with
# Content-Encoding: gzip; anything else is a 404. Each answer is read once
# and kept in memory, so a request costs the server no more than writing it
# to the socket.
serve_static() {
  cat >"$work/serve.py" <<'PY'
import http.server, os, sys
root = sys.argv[1]
answers = {}
def answer(name):
    if name not in answers:
        for file, gzipped in ((name + ".gz", True), (name, False)):
            path = os.path.join(root, file)
            if name and os.path.isfile(path):
                answers[name] = (open(path, "rb").read(), gzipped)
                break
        else:
            return None
    return answers[name]
class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        found = answer(self.path.strip("/").split("/")[0])
        if not found:
            self.send_error(404)
            return
        body, gzipped = found
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        if gzipped:
            self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
PY
  coproc SERVER { exec /usr/bin/python3 "$work/serve.py" "$1"; }
  pids+=("$SERVER_PID")
  read -r port <&"${SERVER[0]}"
}
