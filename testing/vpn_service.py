#!/usr/bin/python3
"""A stand-in for the VPN service's REST interface, for tests and the demo.

Serves /v3/vpns/{ikepolicies,ipsecpolicies,connections,gateways} from an
in-memory store keyed by name, answering like the real service (ids,
tenant, defaults, a pre-shared key echoed back). Every request is recorded.

Control routes (not recorded):
  GET    /__requests   the recorded requests, a JSON list of
                       {"method", "path", "headers", "body"}
  DELETE /__requests   forget the recorded requests
  POST   /__reset      empty the store, the log and the fault queue
  POST   /__seed       {"collection": "gateways", "object": {...}} stores an
                       object exactly as given (for answers of odd shapes)
  GET    /__store      the whole store
  POST   /__fault      queue a canned answer for the next service request:
                       {"status": 500, "body": "<html>..</html>",
                        "content_type": "text/html", "count": 1,
                        "json": <any JSON value, instead of "body">,
                        "headers": {...}, "delay": seconds,
                        "close": true (drop the connection, answer nothing),
                        "path": "/v3/vpns/..." (only requests starting so)}
                       status 204 with no body answers an empty 204.
  DELETE /__fault      drop the queued faults

Start: vpn_service.py --port 0 [--https-port 0 --cert C --key K]
prints "READY http=<port> https=<port>" (https=0 when not served) and runs
until SIGTERM/SIGINT or until its standard input closes.
"""

import argparse
import http.server
import json
import os
import signal
import socket
import ssl
import sys
import threading
import time
import urllib.parse
import uuid

PREFIX = "/v3/vpns"
TENANT_ID = "7c1e1a34c0d84b1d9a2c5d0f3e6b8a90"


class BadRequest(Exception):
    pass


def _number(text, what):
    """Numbers arrive as strings from the plug-in; the service stores numbers."""
    if isinstance(text, (int, float)) and not isinstance(text, bool):
        return text
    try:
        return int(str(text))
    except ValueError:
        raise BadRequest(f"invalid {what} '{text}'")


def _lifetime(given, current=None):
    life = dict(current or {"units": "seconds", "value": 3600})
    if given is None:
        return life
    if not isinstance(given, dict):
        raise BadRequest("lifetime must be an object")
    if given.get("units"):
        life["units"] = given["units"]
    if given.get("value") not in (None, ""):
        life["value"] = _number(given["value"], "lifetime value")
    return life


def _dpd(given, current=None):
    dpd = dict(current or {"action": "hold", "interval": 30, "timeout": 120})
    if given is None:
        return dpd
    if not isinstance(given, dict):
        raise BadRequest("dpd must be an object")
    if given.get("action"):
        dpd["action"] = given["action"]
    for key in ("interval", "timeout"):
        if given.get(key) not in (None, ""):
            dpd[key] = _number(given[key], f"dpd {key}")
    return dpd


class Store:
    """The four collections, each an insertion-ordered map from name to object."""

    COLLECTIONS = {
        "ikepolicies": ("ikepolicies", "ikepolicy"),
        "ipsecpolicies": ("ipsecpolicies", "ipsecpolicy"),
        "connections": ("ipsec_site_connections", "ipsec_site_connection"),
        "gateways": ("gateways", "gateway"),
    }

    def __init__(self):
        self.lock = threading.Lock()
        self.reset()

    def reset(self):
        self.objects = {c: {} for c in self.COLLECTIONS}
        self.requests = []
        self.faults = []
        self.gateway_count = 0

    # Answer objects, shaped like the real service's.

    def _ike(self, body):
        obj = {
            "id": str(uuid.uuid4()),
            "tenant_id": TENANT_ID,
            "name": body.get("name", ""),
            "description": body.get("description", ""),
            "encryption_algorithm": body.get("encryption_algorithm") or "aes-128",
            "pfs": body.get("pfs") or "group5",
            "ike_version": "v1",
            "negotiation_mode": "main",
            "auth_algorithm": body.get("auth_algorithm") or "sha1",
            "lifetime": _lifetime(body.get("lifetime")),
            "gateway_uuid": self._gateway_id(body.get("gateway_name")),
            "gateway_name": body.get("gateway_name", ""),
        }
        return obj

    def _ipsec(self, body):
        return {
            "id": str(uuid.uuid4()),
            "tenant_id": TENANT_ID,
            "name": body.get("name", ""),
            "description": body.get("description", ""),
            "encryption_algorithm": body.get("encryption_algorithm") or "aes-128",
            "pfs": body.get("pfs") or "group5",
            "auth_algorithm": body.get("auth_algorithm") or "sha1",
            "encapsulation_mode": "tunnel",
            "transform_protocol": "esp",
            "lifetime": _lifetime(body.get("lifetime")),
            "gateway_uuid": self._gateway_id(body.get("gateway_name")),
            "gateway_name": body.get("gateway_name", ""),
        }

    def _gateway(self, body):
        self.gateway_count += 1
        n = self.gateway_count
        return {
            "id": str(uuid.uuid4()),
            "tenant_id": TENANT_ID,
            "name": body.get("name", ""),
            "type": body.get("type") or "allSingleContainers",
            "gateway_ip": f"169.254.10.{n}",
            "subnets": {
                "allSingleContainers": f"10.{n}.1.0/24",
                "allContainerGroups": f"10.{n}.2.0/24",
            },
            "space": body.get("space", ""),
            "connection_id": body.get("connection_id", ""),
        }

    def _connection(self, body):
        gw = self.objects["gateways"].get(body.get("gateway_name", ""), {})
        ike = self.objects["ikepolicies"].get(body.get("ikepolicy_name", ""), {})
        ipsec = self.objects["ipsecpolicies"].get(body.get("ipsecpolicy_name", ""), {})
        subnets = body.get("customer_subnets") or []
        if not isinstance(subnets, list):
            raise BadRequest("customer_subnets must be a list")
        return {
            "id": str(uuid.uuid4()),
            "tenant_id": TENANT_ID,
            "name": body.get("name", ""),
            "description": body.get("description", ""),
            "admin_state": body.get("admin_state") or "UP",
            "status": "ACTIVE",
            "gateway_name": body.get("gateway_name", ""),
            "gateway_id": gw.get("id", ""),
            "gateway_ip": gw.get("gateway_ip", "169.254.10.254"),
            "gateway_type": body.get("type") or gw.get("type", "allSingleContainers"),
            "gateway_private_ip": "172.16.0.2",
            "customer_gateway": body.get("customer_gateway", ""),
            "customer_subnets": subnets,
            "peer_address": body.get("peer_address") or body.get("customer_gateway", ""),
            "peer_id": body.get("peer_address") or body.get("customer_gateway", ""),
            "psk": body.get("psk", ""),
            "auth_mode": "psk",
            "route_mode": "static",
            "mtu": _number(body.get("mtu") or 1500, "mtu"),
            "initiator": body.get("initiator") or "bi-directional",
            "dpd": _dpd(body.get("dpd")),
            "ikepolicy_name": body.get("ikepolicy_name", ""),
            "ikepolicy_id": ike.get("id", ""),
            "ipsecpolicy_name": body.get("ipsecpolicy_name", ""),
            "ipsecpolicy_id": ipsec.get("id", ""),
            "vpnservice_id": str(uuid.uuid4()),
        }

    def _gateway_id(self, name):
        return self.objects["gateways"].get(name or "", {}).get("id", "")

    def create(self, collection, body):
        build = {
            "ikepolicies": self._ike,
            "ipsecpolicies": self._ipsec,
            "connections": self._connection,
            "gateways": self._gateway,
        }[collection]
        name = body.get("name", "")
        if name in self.objects[collection]:
            return 409, {"message": f"{self.COLLECTIONS[collection][1]} '{name}' already exists"}
        obj = build(body)
        self.objects[collection][name] = obj
        return 201, obj

    def update(self, collection, name, body):
        items = self.objects[collection]
        obj = dict(items[name])
        for key, value in body.items():
            if key == "name":
                continue
            if key == "lifetime":
                obj[key] = _lifetime(value, obj.get(key))
            elif key == "dpd":
                obj[key] = _dpd(value, obj.get(key))
            elif key == "mtu":
                obj[key] = _number(value, "mtu")
            elif key == "type" and collection == "connections":
                obj["gateway_type"] = value
            else:
                obj[key] = value
        new_name = body.get("name") or name
        if new_name != name and new_name in items:
            return 409, {"message": f"{self.COLLECTIONS[collection][1]} '{new_name}' already exists"}
        obj["name"] = new_name
        # Keep the position of a renamed object in the listing.
        self.objects[collection] = {(new_name if k == name else k): (obj if k == name else v)
                                    for k, v in items.items()}
        return 200, obj


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "vpn-service-stand-in/1.0"

    def log_message(self, fmt, *args):
        pass

    def setup(self):
        super().setup()
        if isinstance(self.connection, ssl.SSLSocket):
            self.connection.do_handshake()

    @property
    def store(self):
        return self.server.store

    def _read_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def _send(self, status, payload=None, body=None, content_type="application/json", headers=None):
        if body is None:
            body = b"" if payload is None else json.dumps(payload).encode()
        elif isinstance(body, str):
            body = body.encode()
        self.send_response(status)
        for key, value in (headers or {}).items():
            self.send_header(key, value)
        if body or status != 204:
            self.send_header("Content-Type", content_type)
        if status != 204:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if status != 204 and self.command != "HEAD":
            self.wfile.write(body)

    def do_GET(self):
        self._dispatch()

    def do_POST(self):
        self._dispatch()

    def do_PUT(self):
        self._dispatch()

    def do_DELETE(self):
        self._dispatch()

    def do_PATCH(self):
        self._dispatch()

    def _dispatch(self):
        raw = self._read_body()
        split = urllib.parse.urlsplit(self.path)
        if split.path.startswith("/__"):
            return self._control(split.path, raw)
        with self.store.lock:
            self.store.requests.append({
                "method": self.command,
                "path": self.path,
                "headers": [[k, v] for k, v in self.headers.items()],
                "body": raw.decode("utf-8", "replace"),
            })
            fault = self._take_fault()
        if fault is not None:
            return self._answer_fault(fault)
        try:
            with self.store.lock:
                status, payload = self._service(split, raw)
        except BadRequest as e:
            status, payload = 400, {"message": str(e)}
        self._send(status, payload)

    def _take_fault(self):
        for fault in self.store.faults:
            if self.path.startswith(fault.get("path", "")):
                fault["count"] = fault.get("count", 1) - 1
                if fault["count"] <= 0:
                    self.store.faults.remove(fault)
                return fault
        return None

    def _answer_fault(self, fault):
        if fault.get("delay"):
            time.sleep(float(fault["delay"]))
        if fault.get("close"):
            self.close_connection = True
            try:
                self.connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            return
        body = json.dumps(fault["json"]) if "json" in fault else fault.get("body", "")
        self._send(int(fault.get("status", 500)), body=body,
                   content_type=fault.get("content_type", "application/json"),
                   headers=fault.get("headers"))

    def _service(self, split, raw):
        if not self.headers.get("X-Auth-Token"):
            return 401, {"message": "missing token"}
        if not split.path.startswith(PREFIX + "/"):
            return 404, {"message": f"path '{split.path}' not found"}
        collection = split.path[len(PREFIX) + 1:]
        if collection not in Store.COLLECTIONS:
            return 404, {"message": f"resource '{collection}' not found"}
        list_key, label = Store.COLLECTIONS[collection]
        items = self.store.objects[collection]
        body = {}
        if self.command in ("POST", "PUT"):
            try:
                body = json.loads(raw.decode("utf-8"))
            except (UnicodeDecodeError, json.JSONDecodeError):
                raise BadRequest("request body is not valid JSON")
            if not isinstance(body, dict):
                raise BadRequest("request body must be a JSON object")
        query = split.query
        if not query:
            if self.command == "GET":
                return 200, {list_key: list(items.values())}
            if self.command == "POST":
                return self.store.create(collection, body)
            return 405, {"message": f"method {self.command} not allowed on a collection"}
        if not query.startswith("name="):
            raise BadRequest(f"unsupported query '{query}'")
        try:
            name = urllib.parse.unquote(query[len("name="):], errors="strict")
        except UnicodeDecodeError:
            raise BadRequest("name is not UTF-8")
        if name not in items:
            return 404, {"message": f"{label} '{name}' not found"}
        if self.command == "GET":
            return 200, items[name]
        if self.command == "PUT":
            return self.store.update(collection, name, body)
        if self.command == "DELETE":
            return 200, items.pop(name)
        return 405, {"message": f"method {self.command} not allowed on an object"}

    def _control(self, path, raw):
        def arg():
            return json.loads(raw.decode("utf-8")) if raw else {}

        store = self.store
        with store.lock:
            if path == "/__requests" and self.command == "GET":
                return self._send(200, store.requests)
            if path == "/__requests" and self.command == "DELETE":
                store.requests = []
                return self._send(200, {})
            if path == "/__reset" and self.command == "POST":
                store.reset()
                return self._send(200, {})
            if path == "/__store" and self.command == "GET":
                return self._send(200, store.objects)
            if path == "/__seed" and self.command == "POST":
                seed = arg()
                obj = seed["object"]
                store.objects[seed["collection"]][obj.get("name", "")] = obj
                return self._send(201, obj)
            if path == "/__fault" and self.command == "POST":
                store.faults.append(arg())
                return self._send(200, {})
            if path == "/__fault" and self.command == "DELETE":
                store.faults = []
                return self._send(200, {})
        return self._send(404, {"message": f"no control route {self.command} {path}"})


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, address, store, tls=None):
        super().__init__(address, Handler)
        self.store = store
        if tls is not None:
            self.socket = tls.wrap_socket(self.socket, server_side=True, do_handshake_on_connect=False)

    def handle_error(self, request, client_address):
        # A client that gives up (or rejects our certificate) is part of the tests.
        if isinstance(sys.exc_info()[1], (ConnectionError, ssl.SSLError, socket.timeout)):
            return
        super().handle_error(request, client_address)


def main():
    parser = argparse.ArgumentParser(description="VPN service stand-in")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--https-port", type=int, default=None)
    parser.add_argument("--cert", help="server certificate chain (PEM), for --https-port")
    parser.add_argument("--key", help="server private key (PEM), for --https-port")
    parser.add_argument("--ignore-stdin", action="store_true",
                        help="keep serving when standard input closes")
    opts = parser.parse_args()

    store = Store()
    servers = [Server((opts.host, opts.port), store)]
    https_port = 0
    if opts.https_port is not None:
        if not (opts.cert and opts.key):
            parser.error("--https-port needs --cert and --key")
        tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        tls.load_cert_chain(opts.cert, opts.key)
        servers.append(Server((opts.host, opts.https_port), store, tls))
        https_port = servers[1].server_address[1]
    for server in servers:
        threading.Thread(target=server.serve_forever, daemon=True).start()

    stop = threading.Event()
    for sig in (signal.SIGTERM, signal.SIGINT):
        signal.signal(sig, lambda *_: stop.set())
    if not opts.ignore_stdin:
        def watch_stdin():
            # os.read, not sys.stdin: a buffered reader blocked in this daemon
            # thread would abort the interpreter's shutdown.
            try:
                while os.read(0, 4096):
                    pass
            except OSError:
                pass
            finally:
                stop.set()
        threading.Thread(target=watch_stdin, daemon=True).start()

    print(f"READY http={servers[0].server_address[1]} https={https_port}", flush=True)
    while not stop.wait(0.5):
        pass
    # Everything lives in memory: end at once. A graceful shutdown() waits for
    # the serving thread forever if that thread has died.
    for server in servers:
        server.server_close()
    sys.stdout.flush()
    os._exit(0)


if __name__ == "__main__":
    main()
