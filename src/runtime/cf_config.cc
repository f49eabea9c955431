/*
 * Keeps the cf tool's JSON login file: it is read once on first use, served through typed getters
 * and written back by setters. Each getter and setter runs EnsureLoaded under the lock, and
 * EnsureLoaded runs LoadFile at most once. LoadFile leaves the parsed object in doc_, sets valid_
 * only when ConfigVersion is the integer 3, and records in blocked_ a file that exists but cannot
 * be read or decoded. Getters give empty values unless valid_. Update merges members into doc_ and
 * saves, unless blocked_. The user claims come from Base64-decoding the middle segment of the
 * stored access token.
 */
#include "runtime/cf_config.h"

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "base/strings.h"
#include "runtime/files.h"
#include "runtime/json_keys.h"
#include "runtime/os_error.h"

namespace runtime {
namespace {

using Json = nlohmann::ordered_json;

// Standard-alphabet Base64 with padding, as the token's claims are stored.
std::optional<std::string> DecodeBase64(std::string_view text) {
  // Maps a character to its 6-bit value; '=' and anything outside the alphabet give -1, which
  // fails the whole decode.
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  // Unpadded input is rejected here, so TokenClaims pads before calling.
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int pad = 0;
    // Padding counts only in the final group. For example "QQ==" gives pad 2, and the single byte
    // 0x41 is produced.
    if (last && text[i + 3] == '=') pad = text[i + 2] == '=' ? 2 : 1;
    std::uint32_t group = 0;
    for (int j = 0; j < 4; ++j) {
      // Padded positions add zero bits, so the group still holds 24 bits.
      int v = j >= 4 - pad ? 0 : value(text[i + j]);
      if (v < 0) return std::nullopt;
      group = group << 6 | static_cast<std::uint32_t>(v);
    }
    out.push_back(static_cast<char>(group >> 16));
    if (pad < 2) out.push_back(static_cast<char>(group >> 8 & 0xFF));
    if (pad < 1) out.push_back(static_cast<char>(group & 0xFF));
  }
  return out;
}

// Gives 0 when the member is missing or is a float or string, and when it is an unsigned value
// above the int64 maximum, such as 18446744073709551615.
std::int64_t MemberInt(const Json& object, std::string_view key) {
  const Json* member = FindMember(object, key);
  if (!member) return 0;
  // The JSON library stores non-negative parsed integers as unsigned, so this branch only takes
  // negative values; the next one takes the rest.
  if (member->is_number_integer() && !member->is_number_unsigned()) return member->get<std::int64_t>();
  if (member->is_number_unsigned() &&
      member->get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return member->get<std::int64_t>();
  }
  return 0;
}

bool MemberBool(const Json& object, std::string_view key) {
  const Json* member = FindMember(object, key);
  return member && member->is_boolean() && member->get<bool>();
}

// A shared static empty object lets chained lookups through a missing or non-object member yield
// empty fields without failing.
const Json& MemberObject(const Json& object, std::string_view key) {
  static const Json kEmpty = Json::object();
  const Json* member = FindMember(object, key);
  return member && member->is_object() ? *member : kEmpty;
}

// The quota keys written here are the same ones OrganizationFields reads, so a written value reads
// back. The quota guid is left out when it is empty.
Json OrganizationJson(const OrganizationFields& org) {
  const QuotaFields& q = org.quota_definition;
  Json quota = Json::object();
  if (!q.guid.empty()) quota["guid"] = q.guid;
  quota["name"] = q.name;
  quota["memory_limit"] = q.memory_limit;
  quota["instance_memory_limit"] = q.instance_memory_limit;
  quota["total_routes"] = q.routes_limit;
  quota["total_services"] = q.services_limit;
  quota["non_basic_services_allowed"] = q.non_basic_services_allowed;
  Json json = Json::object();
  json["Guid"] = org.guid;
  json["Name"] = org.name;
  json["QuotaDefinition"] = std::move(quota);
  return json;
}

Json SpaceJson(const SpaceFields& space) {
  Json json = Json::object();
  json["Guid"] = space.guid;
  json["Name"] = space.name;
  json["AllowSSH"] = space.allow_ssh;
  return json;
}

}  // namespace

// A failed path leaves path_ empty and keeps its error in blocked_, so the first load returns that
// error.
CFConfig::CFConfig(base::Expected<std::string> path, ErrorHandler on_error)
    : path_(path ? *path : std::string()),
      on_error_(std::move(on_error)),
      doc_(std::make_unique<Json>(Json::object())),
      blocked_(path.GetError()) {}

CFConfig::~CFConfig() = default;

// Runs once; returns the error to report, which the caller hands over after
// the guard so that a throwing handler cannot make the load run again.
base::Error CFConfig::LoadFile() {
  if (blocked_) return blocked_;
  auto content = ReadWholeFile(path_);
  if (!content) {
    base::Error err = content.GetError();
    // A missing file is not an error. doc_ stays an empty object and valid_ stays false, so reads
    // are empty and the first Update creates the file.
    if (err.Is(ErrNotExist())) return {};
    blocked_ = err;
    return err;
  }
  auto decoded = DecodeJson(*content);
  if (!decoded) {
    // Undecodable content reads as empty and is not reported on load. It still blocks writes, and
    // Update reports the error then.
    blocked_ = decoded.GetError();
    return {};
  }
  Json& parsed = *decoded;
  // A JSON null literal counts as a missing file and does not block writes.
  if (parsed.is_null()) return {};
  if (!parsed.is_object()) {
    blocked_ =
        base::Error::New("json: cannot unmarshal " + JsonTypeName(parsed) + " into the configuration object");
    return {};
  }
  const Json* version = FindMember(parsed, "ConfigVersion");
  // Only an integer 3 is valid; "3" and 3.0 are not. An invalid document is kept in memory, but
  // getters ignore it and Update replaces it.
  valid_ = version && version->is_number_integer() && version->get<std::int64_t>() == 3;
  *doc_ = std::move(parsed);
  return {};
}

void CFConfig::EnsureLoaded() {
  base::Error report;
  // report is set only by the call that ran the load, so a load error reaches the handler once,
  // outside call_once.
  std::call_once(init_once_, [&] { report = LoadFile(); });
  if (report && on_error_) on_error_(report);
}

std::string CFConfig::Text(std::string_view key) {
  std::shared_lock guard(lock_);
  EnsureLoaded();
  return valid_ ? MemberText(*doc_, key) : std::string();
}

std::string CFConfig::AccessToken() { return Text("AccessToken"); }
std::string CFConfig::ApiEndpoint() { return Text("Target"); }
std::string CFConfig::ApiVersion() { return Text("ApiVersion"); }
std::string CFConfig::AuthorizationEndpoint() { return Text("AuthorizationEndpoint"); }
std::string CFConfig::LoggregatorEndpoint() { return Text("LoggregatorEndPoint"); }
std::string CFConfig::UaaEndpoint() { return Text("UaaEndpoint"); }
std::string CFConfig::RefreshToken() { return Text("RefreshToken"); }

OrganizationFields CFConfig::OrganizationFields() {
  std::shared_lock guard(lock_);
  EnsureLoaded();
  runtime::OrganizationFields org;
  if (!valid_) return org;
  const Json& json = MemberObject(*doc_, "OrganizationFields");
  org.guid = MemberText(json, "Guid");
  org.name = MemberText(json, "Name");
  const Json& quota = MemberObject(json, "QuotaDefinition");
  QuotaFields& q = org.quota_definition;
  q.guid = MemberText(quota, "guid");
  q.name = MemberText(quota, "name");
  q.memory_limit = MemberInt(quota, "memory_limit");
  q.instance_memory_limit = MemberInt(quota, "instance_memory_limit");
  q.routes_limit = MemberInt(quota, "total_routes");
  q.services_limit = MemberInt(quota, "total_services");
  q.non_basic_services_allowed = MemberBool(quota, "non_basic_services_allowed");
  return org;
}

SpaceFields CFConfig::SpaceFields() {
  std::shared_lock guard(lock_);
  EnsureLoaded();
  runtime::SpaceFields space;
  if (!valid_) return space;
  const Json& json = MemberObject(*doc_, "SpaceFields");
  space.guid = MemberText(json, "Guid");
  space.name = MemberText(json, "Name");
  space.allow_ssh = MemberBool(json, "AllowSSH");
  return space;
}

// The token is read as a scheme, a space, then dot-separated segments; segments[1] is the payload.
// Any failure gives all three claims empty.
CFConfig::Claims CFConfig::TokenClaims() {
  const std::string token = AccessToken();
  std::vector<std::string_view> words = base::SplitViews(token, ' ');
  if (words.size() < 2) return {};
  std::vector<std::string_view> segments = base::SplitViews(words[1], '.');
  if (segments.size() < 3) return {};
  std::string encoded(segments[1]);
  // Re-padding: a length of 4n+2 gets "==" and 4n+3 gets "=". A length of 4n+1 stays invalid, and
  // the decode rejects it.
  if (encoded.size() % 4 == 2) encoded += "==";
  if (encoded.size() % 4 == 3) encoded += "=";
  std::optional<std::string> decoded = DecodeBase64(encoded);
  if (!decoded) return {};
  Json claims;
  try {
    claims = Json::parse(*decoded);
  } catch (const nlohmann::json::exception&) {
    return {};
  }
  if (claims.is_null()) return {};
  if (!claims.is_object()) return {};
  Claims result;
  std::pair<std::string_view, std::string*> wanted[] = {
      {"user_name", &result.user_name}, {"email", &result.email}, {"user_id", &result.user_id}};
  for (auto& [key, field] : wanted) {
    const Json* member = FindMember(claims, key);
    // A missing or null claim leaves only that field empty.
    if (!member || member->is_null()) continue;
    if (!member->is_string()) return {};  // a claim of another type spoils the whole token
    *field = member->get<std::string>();
  }
  return result;
}

std::string CFConfig::Username() { return TokenClaims().user_name; }
std::string CFConfig::UserEmail() { return TokenClaims().email; }
std::string CFConfig::UserGuid() { return TokenClaims().user_id; }

void CFConfig::Update(std::initializer_list<std::pair<std::string_view, Json>> members) {
  // The exclusive lock keeps readers from seeing a half-merged document.
  std::unique_lock guard(lock_);
  EnsureLoaded();
  // This covers a missing file, a null document and another version. When blocked_ is set the
  // document is kept as loaded, so unknown content is never thrown away.
  if (!blocked_ && !valid_) {
    // Like the cf tool itself: a file of another version starts afresh.
    *doc_ = Json::object();
    (*doc_)["ConfigVersion"] = 3;
    valid_ = true;
  }
  for (const auto& [key, value] : members) {
    // A key already present is overwritten where it stands, keeping its place in the ordered
    // document; a new key is appended at the end.
    if (Json* member = FindMember(*doc_, key)) {
      *member = value;
    } else {
      (*doc_)[std::string(key)] = value;
    }
  }
  base::Error err;
  if (blocked_) {
    // Never replace a file we could not read: the change stays in memory.
    err = base::Error::Wrap("cannot update " + path_ + ": " + blocked_.Message(), blocked_);
  } else {
    // The whole document is saved, including keys no getter reads.
    err = DiskPersistor(path_).Save(*doc_);
  }
  // Every failed update is reported, not only the first.
  if (err && on_error_) on_error_(err);
}

void CFConfig::SetApiEndpoint(const std::string& endpoint) { Update({{"Target", endpoint}}); }
void CFConfig::SetAuthorizationEndpoint(const std::string& endpoint) {
  Update({{"AuthorizationEndpoint", endpoint}});
}
void CFConfig::SetLoggregatorEndpoint(const std::string& endpoint) {
  Update({{"LoggregatorEndPoint", endpoint}});
}
void CFConfig::SetDopplerEndpoint(const std::string& endpoint) { Update({{"DopplerEndPoint", endpoint}}); }
void CFConfig::SetUaaEndpoint(const std::string& endpoint) { Update({{"UaaEndpoint", endpoint}}); }
void CFConfig::SetAccessToken(const std::string& token) { Update({{"AccessToken", token}}); }
void CFConfig::SetRefreshToken(const std::string& token) { Update({{"RefreshToken", token}}); }
void CFConfig::SetOrganizationFields(const runtime::OrganizationFields& org) {
  Update({{"OrganizationFields", OrganizationJson(org)}});
}
void CFConfig::SetSpaceFields(const runtime::SpaceFields& space) {
  Update({{"SpaceFields", SpaceJson(space)}});
}

void CFConfig::ClearSession() {
  // All four members go through one Update, so the file is saved once. The organisation and space
  // become their default-constructed JSON, whose quota has no guid.
  Update({{"AccessToken", ""},
          {"RefreshToken", ""},
          {"OrganizationFields", OrganizationJson({})},
          {"SpaceFields", SpaceJson({})}});
}

}  // namespace runtime
