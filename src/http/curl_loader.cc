#include "http/curl_loader.h"

#include <curl/curl.h>
#include <dlfcn.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/format.h"
#include "base/strings.h"
#include "http/large_buffer.h"

namespace http {

// The functions of libcurl the engine calls, resolved by name.
class CurlApi {
 public:
  void* handle = nullptr;
  decltype(&::curl_global_init) global_init = nullptr;
  decltype(&::curl_global_cleanup) global_cleanup = nullptr;
  decltype(&::curl_easy_init) easy_init = nullptr;
  decltype(&::curl_easy_setopt) easy_setopt = nullptr;
  decltype(&::curl_easy_perform) easy_perform = nullptr;
  decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&::curl_easy_strerror) easy_strerror = nullptr;
  decltype(&::curl_slist_append) slist_append = nullptr;
  decltype(&::curl_slist_free_all) slist_free_all = nullptr;
  decltype(&::curl_url) url_new = nullptr;
  decltype(&::curl_url_set) url_set = nullptr;
  decltype(&::curl_url_get) url_get = nullptr;
  decltype(&::curl_url_cleanup) url_cleanup = nullptr;
  decltype(&::curl_url_strerror) url_strerror = nullptr;
  decltype(&::curl_free) free = nullptr;
};

namespace {

constexpr const char* kLibrary = "libcurl.so.4";
constexpr long kConnectTimeoutSeconds = 30;
constexpr auto kHandshakeTimeout = std::chrono::seconds(10);
// Answers are small JSON documents; this only stops a runaway server.
constexpr size_t kMaxBodyBytes = 64u << 20;
// libcurl's default of 16 KiB takes 2,700 reads and callbacks for a 43 MB
// answer; eight times that receives it in two thirds of the time.
constexpr long kReceiveBufferBytes = 128L << 10;
constexpr const char* kSystemCertDir = "/etc/ssl/certs";

template <typename F>
bool Resolve(void* handle, const char* name, F& out, std::string& missing) {
  void* sym = dlsym(handle, name);
  if (!sym) {
    if (!missing.empty()) missing += ", ";
    missing += name;
    return false;
  }
  out = reinterpret_cast<F>(sym);
  return true;
}

// What the transfer callbacks share.
struct Transfer {
  const CurlApi* api = nullptr;
  CURL* easy = nullptr;
  bool https = false;
  std::string head;
  long last_status = 0;
  bool head_complete = false;
  LargeString body;
  bool body_too_large = false;
  std::vector<curl_socket_t> sockets;  // opened for this transfer, still open
  std::optional<std::chrono::steady_clock::time_point> connected_at;
  bool handshake_timed_out = false;
  std::string sent_head;  // the request line and header lines as written
  const HeadSink* on_head_sent = nullptr;
  bool head_reported = false;

  void ReportHead() {
    if (head_reported || sent_head.empty() || !on_head_sent || !*on_head_sent) return;
    head_reported = true;
    (*on_head_sent)(sent_head);
  }
};

// Takes the request's head as the library writes it, and hands it on once
// whole, before the answer; the rest of what the library tells is not wanted.
int OnDebug(CURL*, curl_infotype type, char* data, size_t size, void* user) {
  auto* t = static_cast<Transfer*>(user);
  if (type != CURLINFO_HEADER_OUT) return 0;
  t->sent_head.append(data, size);
  if (t->sent_head.ends_with("\r\n\r\n")) t->ReportHead();
  return 0;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    // A new response starts (after an interim 1xx answer): keep only the last.
    t->head.clear();
    t->head_complete = false;
    auto sp = line.find(' ');
    t->last_status = sp == std::string_view::npos
                         ? 0
                         : std::strtol(std::string(line.substr(sp + 1, 3)).c_str(), nullptr, 10);
  }
  t->head.append(line);
  if ((line == "\r\n" || line == "\n") && t->last_status >= 200) t->head_complete = true;
  return size * count;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  if (t->body.size() + n > kMaxBodyBytes) {
    t->body_too_large = true;
    return 0;
  }
  if (t->body.capacity() - t->body.size() < n) {
    // Room for the whole answer when its length is known (the encoded
    // length of a compressed one is a start), else twice what came so far.
    size_t room = std::max(t->body.size() + n, 2 * t->body.capacity());
    curl_off_t length = -1;
    if (t->body.empty() &&
        t->api->easy_getinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
        length > 0) {
      room = std::max(room, static_cast<size_t>(std::min<curl_off_t>(length, kMaxBodyBytes)));
    }
    t->body.reserve(std::min(room, kMaxBodyBytes));
  }
  t->body.append(data, n);
  return n;
}

// The transfer's own sockets, so that the progress callback can tell when
// TCP is connected: libcurl reports its connect time only after TLS.
curl_socket_t OnOpenSocket(void* user, curlsocktype, curl_sockaddr* address) {
  auto* t = static_cast<Transfer*>(user);
  int fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
  if (fd < 0) return CURL_SOCKET_BAD;
  t->sockets.push_back(fd);
  return fd;
}

int OnCloseSocket(void* user, curl_socket_t fd) {
  auto* t = static_cast<Transfer*>(user);
  std::erase(t->sockets, fd);
  return ::close(fd);
}

bool TcpConnected(const Transfer& t) {
  return std::any_of(t.sockets.begin(), t.sockets.end(), [](curl_socket_t fd) {
    sockaddr_storage peer;
    socklen_t len = sizeof peer;
    return ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) == 0;
  });
}

// Limits the TLS handshake: connected over TCP but no TLS session yet.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  if (!t->https) return 0;
  curl_off_t handshaken = 0;
  t->api->easy_getinfo(t->easy, CURLINFO_APPCONNECT_TIME_T, &handshaken);
  if (handshaken > 0 || !TcpConnected(*t)) {
    t->connected_at.reset();
    return 0;
  }
  auto now = std::chrono::steady_clock::now();
  if (!t->connected_at) t->connected_at = now;
  if (now - *t->connected_at > kHandshakeTimeout) {
    t->handshake_timed_out = true;
    return 1;
  }
  return 0;
}

// Whether the request went out: the library counts what it wrote of it.
bool RequestSent(const CurlApi& api, CURL* easy) {
  long request_size = 0;
  return api.easy_getinfo(easy, CURLINFO_REQUEST_SIZE, &request_size) == CURLE_OK && request_size > 0;
}

// Header lines for libcurl; "Name;" is its way of sending an empty value.
std::string HeaderLine(const std::string& name, const std::string& value) {
  return value.empty() ? name + ";" : name + ": " + value;
}

}  // namespace

Curl::Curl(std::unique_ptr<CurlApi> api, TrustedCertificates trusted)
    : api_(std::move(api)), trusted_(std::move(trusted)) {}

Curl::~Curl() {
  api_->global_cleanup();
  dlclose(api_->handle);
}

base::Expected<std::unique_ptr<Curl>> Curl::Open(TrustedCertificates trusted) {
  // Never unloaded: the TLS library it pulls in keeps exit handlers.
  void* handle = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!handle) {
    const char* why = dlerror();
    return base::Error::New(std::string("cannot load libcurl: ") + (why ? why : kLibrary));
  }
  auto api = std::make_unique<CurlApi>();
  api->handle = handle;
  std::string missing;
  Resolve(handle, "curl_global_init", api->global_init, missing);
  Resolve(handle, "curl_global_cleanup", api->global_cleanup, missing);
  Resolve(handle, "curl_easy_init", api->easy_init, missing);
  Resolve(handle, "curl_easy_setopt", api->easy_setopt, missing);
  Resolve(handle, "curl_easy_perform", api->easy_perform, missing);
  Resolve(handle, "curl_easy_getinfo", api->easy_getinfo, missing);
  Resolve(handle, "curl_easy_cleanup", api->easy_cleanup, missing);
  Resolve(handle, "curl_easy_strerror", api->easy_strerror, missing);
  Resolve(handle, "curl_slist_append", api->slist_append, missing);
  Resolve(handle, "curl_slist_free_all", api->slist_free_all, missing);
  Resolve(handle, "curl_url", api->url_new, missing);
  Resolve(handle, "curl_url_set", api->url_set, missing);
  Resolve(handle, "curl_url_get", api->url_get, missing);
  Resolve(handle, "curl_url_cleanup", api->url_cleanup, missing);
  Resolve(handle, "curl_url_strerror", api->url_strerror, missing);
  Resolve(handle, "curl_free", api->free, missing);
  if (!missing.empty()) {
    dlclose(handle);
    return base::Error::New("cannot load libcurl: " + std::string(kLibrary) + " lacks " + missing);
  }
  if (CURLcode rc = api->global_init(CURL_GLOBAL_DEFAULT); rc != CURLE_OK) {
    std::string why = api->easy_strerror(rc);
    dlclose(handle);
    return base::Error::New("cannot load libcurl: " + why);
  }
  return std::unique_ptr<Curl>(new Curl(std::move(api), std::move(trusted)));
}

base::Expected<URLParts> Curl::ParseURL(const std::string& url) const {
  CURLU* u = api_->url_new();
  if (!u) return base::Error::New("out of memory");
  auto fail = [&](CURLUcode rc) -> base::Expected<URLParts> {
    std::string why = api_->url_strerror(rc);
    api_->url_cleanup(u);
    return base::Error::New(base::Sprintf("parse %q: %s", {url, why}));
  };
  if (CURLUcode rc = api_->url_set(u, CURLUPART_URL, url.c_str(), 0); rc != CURLUE_OK) return fail(rc);
  // Reads one part; `flags` as for curl_url_get. Missing parts give "".
  auto get = [&](CURLUPart part, unsigned flags, std::string& out) -> CURLUcode {
    char* text = nullptr;
    CURLUcode rc = api_->url_get(u, part, &text, flags);
    if (rc == CURLUE_OK) {
      out = text;
      api_->free(text);
    } else {
      out.clear();
    }
    return rc;
  };
  URLParts parts;
  std::string explicit_port, query;
  if (CURLUcode rc = get(CURLUPART_URL, 0, parts.normalized); rc != CURLUE_OK) return fail(rc);
  get(CURLUPART_SCHEME, 0, parts.scheme);
  if (CURLUcode rc = get(CURLUPART_HOST, 0, parts.host); rc != CURLUE_OK) return fail(rc);
  get(CURLUPART_PORT, CURLU_DEFAULT_PORT, parts.port);
  get(CURLUPART_PORT, 0, explicit_port);
  get(CURLUPART_PATH, 0, parts.request_uri);
  get(CURLUPART_QUERY, 0, query);
  api_->url_cleanup(u);

  parts.scheme = base::Lower(parts.scheme);
  parts.host = base::Lower(parts.host);
  if (parts.scheme != "http" && parts.scheme != "https") {
    return base::Error::New(base::Sprintf("unsupported protocol scheme %q", {parts.scheme}));
  }
  const char* default_port = parts.scheme == "https" ? "443" : "80";
  parts.host_header = parts.host;
  if (!explicit_port.empty() && explicit_port != default_port) parts.host_header += ":" + explicit_port;
  // Appending, not assigning "/": GCC 12 at -O3 misreads the assignment as an overlapping copy.
  if (parts.request_uri.empty()) parts.request_uri.push_back('/');
  if (!query.empty()) parts.request_uri += "?" + query;
  return parts;
}

Exchange Curl::Perform(const std::string& method, const URLParts& url, const HeaderList& headers,
                       const std::optional<std::string>& body,
                       std::optional<std::chrono::steady_clock::time_point> deadline,
                       const HeadSink& on_head_sent) const {
  Exchange result;
  long remaining_ms = 0;
  if (deadline) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timed_out = true;
      result.error = base::Error::New("deadline passed");
      return result;
    }
    remaining_ms = static_cast<long>(left.count());
  }
  CURL* easy = api_->easy_init();
  if (!easy) {
    result.error = base::Error::New("cannot start an HTTP transfer");
    return result;
  }
  Transfer t;
  t.api = api_.get();
  t.easy = easy;
  t.https = url.scheme == "https";
  t.on_head_sent = &on_head_sent;

  curl_slist* list = nullptr;
  bool list_ok = true;
  for (const auto& [name, value] : headers) {
    curl_slist* next = api_->slist_append(list, HeaderLine(name, value).c_str());
    if (!next) {
      list_ok = false;
      break;
    }
    list = next;
  }
  // Without this libcurl asks for "100 Continue" before larger bodies.
  if (list_ok) {
    curl_slist* next = api_->slist_append(list, "Expect:");
    list_ok = next != nullptr;
    if (next) list = next;
  }

  char error_text[CURL_ERROR_SIZE] = {0};
  auto set = api_->easy_setopt;
  CURLcode rc = list_ok ? CURLE_OK : CURLE_OUT_OF_MEMORY;
  auto opt = [&](CURLcode r) {
    if (rc == CURLE_OK) rc = r;
  };
  opt(set(easy, CURLOPT_ERRORBUFFER, error_text));
  opt(set(easy, CURLOPT_URL, url.normalized.c_str()));
  opt(set(easy, CURLOPT_PROTOCOLS_STR, "http,https"));
  opt(set(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)));
  opt(set(easy, CURLOPT_NOSIGNAL, 1L));
  opt(set(easy, CURLOPT_FOLLOWLOCATION, 0L));
  opt(set(easy, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds));
  // Connecting, the handshake, a stalled or trickling answer and endless
  // "102 Processing" all count against it.
  if (remaining_ms > 0) opt(set(easy, CURLOPT_TIMEOUT_MS, remaining_ms));
  opt(set(easy, CURLOPT_SSL_VERIFYPEER, 1L));
  opt(set(easy, CURLOPT_SSL_VERIFYHOST, 2L));
  if (!trusted_.file.empty()) opt(set(easy, CURLOPT_CAINFO, trusted_.file.c_str()));
  std::string capath = trusted_.dir.empty() ? kSystemCertDir : trusted_.dir + ":" + kSystemCertDir;
  opt(set(easy, CURLOPT_CAPATH, capath.c_str()));
  opt(set(easy, CURLOPT_ACCEPT_ENCODING, std::string(kAcceptEncoding).c_str()));
  opt(set(easy, CURLOPT_USERAGENT, std::string(kUserAgent).c_str()));
  opt(set(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L));
  opt(set(easy, CURLOPT_HTTPHEADER, list));
  if (body) {
    opt(set(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size())));
    opt(set(easy, CURLOPT_POSTFIELDS, body->data()));
  } else if (method == "HEAD") {
    opt(set(easy, CURLOPT_NOBODY, 1L));
  } else {
    opt(set(easy, CURLOPT_HTTPGET, 1L));
  }
  opt(set(easy, CURLOPT_CUSTOMREQUEST, method.c_str()));
  opt(set(easy, CURLOPT_HEADERFUNCTION, OnHeader));
  opt(set(easy, CURLOPT_HEADERDATA, &t));
  opt(set(easy, CURLOPT_BUFFERSIZE, kReceiveBufferBytes));
  opt(set(easy, CURLOPT_WRITEFUNCTION, OnBody));
  opt(set(easy, CURLOPT_WRITEDATA, &t));
  opt(set(easy, CURLOPT_OPENSOCKETFUNCTION, OnOpenSocket));
  opt(set(easy, CURLOPT_OPENSOCKETDATA, &t));
  opt(set(easy, CURLOPT_CLOSESOCKETFUNCTION, OnCloseSocket));
  opt(set(easy, CURLOPT_CLOSESOCKETDATA, &t));
  opt(set(easy, CURLOPT_XFERINFOFUNCTION, OnProgress));
  opt(set(easy, CURLOPT_XFERINFODATA, &t));
  opt(set(easy, CURLOPT_NOPROGRESS, 0L));
  if (on_head_sent) {
    // The trace shows the head that went out, not one made up beside it.
    opt(set(easy, CURLOPT_DEBUGFUNCTION, OnDebug));
    opt(set(easy, CURLOPT_DEBUGDATA, &t));
    opt(set(easy, CURLOPT_VERBOSE, 1L));
  }

  if (rc == CURLE_OK) rc = api_->easy_perform(easy);
  // The connect limit gives the same code. Which one fired is told by the
  // time, halfway between the two limits: libcurl's clock may run a little
  // apart from ours, so the deadline itself is no line to judge by. When the
  // connect limit is the longer one, only the overall one can have fired.
  if (rc == CURLE_OPERATION_TIMEDOUT && deadline) {
    const long connect_ms = kConnectTimeoutSeconds * 1000;
    result.timed_out = remaining_ms <= connect_ms ||
                       std::chrono::steady_clock::now() >=
                           *deadline - std::chrono::milliseconds((remaining_ms - connect_ms) / 2);
  }

  t.ReportHead();  // a head the library wrote only in part
  result.answered = t.head_complete;
  result.answer.head = std::move(t.head);
  result.answer.body = std::move(t.body);
  long status = 0;
  api_->easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  result.answer.status_code = status;
  if (t.head_complete) {
    char* location = nullptr;
    if (api_->easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location) {
      result.answer.location = location;
    }
  }
  if (rc == CURLE_OK && !t.head_complete) {
    // libcurl takes a reply cut off inside its headers for a whole one.
    result.error = base::Error::New("connection closed before the answer's headers were complete");
  } else if (rc != CURLE_OK) {
    std::string why;
    if (t.handshake_timed_out) {
      why = "TLS handshake timeout";
    } else if (t.body_too_large) {
      why = "response body larger than " + std::to_string(kMaxBodyBytes >> 20) + " MiB";
    } else if (rc == CURLE_OUT_OF_MEMORY && !t.head_complete && RequestSent(*api_, easy)) {
      // What libcurl reports of a header line over its bound, worded as it words too many headers.
      why = "Too large response headers: a line of more than " + std::to_string(CURL_MAX_HTTP_HEADER) +
            " bytes";
    } else if (error_text[0]) {
      why = error_text;
    } else {
      why = api_->easy_strerror(rc);
    }
    result.error = base::Error::New(why);
  }
  api_->easy_cleanup(easy);
  api_->slist_free_all(list);
  return result;
}

}  // namespace http
