// The host's configuration file and the Cloud Foundry configuration file,
// written under a private HOME and read through coreConfig or the plug-in
// context, whose error handler aborts the command.
//
// Input: one selector byte, then the content. Selector bits 0-1: what the
// content is (0 host file, 1 Cloud Foundry file, 2 the access token of a
// valid Cloud Foundry file, 3 the claims inside that token); bit 2: read
// through the plug-in context; bit 3: call the setters too.
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "base/error.h"
#include "fuzz_util.h"
#include "hostkit/context.h"
#include "runtime/cf_tool.h"
#include "runtime/files.h"
#include "runtime/host_config.h"

namespace {

using nlohmann::ordered_json;

// A function-local static holds the private directory, so the path set once in
// LLVMFuzzerInitialize is seen by every helper and by the exit handler. It stays empty until that
// assignment.
std::string& Home() {
  static std::string home;
  return home;
}

// Both files are rewritten for every input, so no run reads a file that an earlier input left
// behind.
std::string HostFile() { return Home() + "/.zelcora/config.json"; }
std::string CfFile() { return Home() + "/.cf/config.json"; }

void Write(const std::string& path, const std::string& content) {
  // The parent directories are created first because the private directory starts empty. The trunc
  // flag replaces the whole earlier content.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// Standard alphabet, without padding. For example, "ab" gives v = 0x616200; its first three 6-bit
// groups are 24, 22 and 8, so the output is "YWI". The fourth group, which would be 'A', is not
// emitted.
std::string Base64(const std::string& bytes) {
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  // Only full 3-byte groups go through this loop. The i + 2 < size test stops it from reading past
  // the last byte.
  for (; i + 2 < bytes.size(); i += 3) {
    uint32_t v = static_cast<uint8_t>(bytes[i]) << 16 | static_cast<uint8_t>(bytes[i + 1]) << 8 |
                 static_cast<uint8_t>(bytes[i + 2]);
    for (int s = 18; s >= 0; s -= 6) out += alphabet[v >> s & 63];
  }
  // A tail of one byte gives two characters, and a tail of two bytes gives three.
  if (i < bytes.size()) {
    uint32_t v = static_cast<uint8_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<uint8_t>(bytes[i + 1]) << 8;
    out += alphabet[v >> 18 & 63];
    out += alphabet[v >> 12 & 63];
    if (i + 1 < bytes.size()) out += alphabet[v >> 6 & 63];
    // The stored claims usually come without padding.
  }
  return out;
}

// Everything in this configuration is fixed except the access token, so any failure comes from the
// token alone.
std::string CfFileWithToken(const std::string& token) {
  ordered_json doc = {{"ConfigVersion", 3},
                      {"Target", "https://api.eu-de.zelcora.cloud"},
                      {"ApiVersion", "2.0"},
                      {"AccessToken", token},
                      {"SpaceFields", {{"Guid", "g"}, {"Name", "dev"}, {"AllowSSH", false}}}};
  // The replace handler substitutes invalid UTF-8 in the token instead of making dump throw. An
  // indent of -1 gives compact output.
  return doc.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

// Runs `read`, letting the default handler's report of a configuration error through.
template <typename F>
void Guarded(F read) {
  try {
    read();
  } catch (const std::runtime_error&) {
  }
}

void ReadCore(runtime::CoreConfig& config, bool setters) {
  (void)config.LoginState().AccessToken();
  (void)config.LoginState().ApiEndpoint();
  (void)config.LoginState().ApiVersion();
  (void)config.LoginState().AuthorizationEndpoint();
  (void)config.CliDownloadPage();
  (void)config.CliInfoEndpoint();
  (void)config.CliLatestVersion();
  (void)config.DopplerEndpoint();
  (void)config.HasAPIEndpoint();
  (void)config.HasOrganization();
  (void)config.HasSpace();
  (void)config.IsLoggedIn();
  (void)config.IsMinCliVersion("1.2.3");
  (void)config.IsMinCliVersion(config.MinRecommendedCliVersion());
  // Versions from the file order consistently.
  const std::string a = config.MinCliVersion(), b = config.MinRecommendedCliVersion();
  // Two checks: swapping the arguments must give exactly the negated result, and a version
  // compared with itself must give 0.
  if (runtime::CompareVersion(a, b) != -runtime::CompareVersion(b, a) || runtime::CompareVersion(a, a) != 0) {
    fuzz::Violation("CompareVersion is not an order: " + a + " / " + b);
  }
  (void)config.Locale();
  (void)config.LoginState().LoggregatorEndpoint();
  (void)config.MinCliVersion();
  (void)config.LoginState().OrganizationFields();
  // The list is kept in a local before the setters run, so UnSetPluginRepo below removes a name
  // from the file, not the added "extra".
  auto repos = config.PluginRepos();
  for (const auto& repo : repos) (void)config.PluginRepo(repo.name);
  (void)config.PluginRepo("zelcora");
  (void)config.LoginState().RefreshToken();
  (void)config.LoginState().SpaceFields();
  (void)config.LoginState().UaaEndpoint();
  (void)config.LoginState().UserEmail();
  (void)config.LoginState().UserGuid();
  (void)config.LoginState().Username();
  // All setters run after the reads, so the reads see the file's own content.
  if (!setters) return;
  // Appending "x" makes the new locale differ from the stored one, even when the stored one is
  // empty.
  config.SetLocale(config.Locale() + "x");
  config.SetPluginRepo({"extra", "https://example.invalid"});
  // Calling front() on an empty list would be undefined, so the removal only runs when the file
  // listed repositories.
  if (!repos.empty()) config.UnSetPluginRepo(repos.front().name);
  config.LoginState().SetApiEndpoint(config.LoginState().ApiEndpoint());
  config.LoginState().SetSpaceFields(config.LoginState().SpaceFields());
  // The session is cleared last, so the setters above act on the state read from the file.
  config.LoginState().ClearSession();
}

void ReadContext(hostkit::PluginContext& context) {
  // Each getter has its own guard, so one that aborts does not stop the getters after it.
  Guarded([&] { (void)context.AccessToken(); });
  Guarded([&] { (void)context.ApiEndpoint(); });
  Guarded([&] { (void)context.CurrentOrg(); });
  Guarded([&] { (void)context.CurrentSpace(); });
  Guarded([&] { (void)context.DopplerEndpoint(); });
  Guarded([&] { (void)context.HasAPIEndpoint(); });
  Guarded([&] { (void)context.HasOrganization(); });
  Guarded([&] { (void)context.HasSpace(); });
  Guarded([&] { (void)context.IsLoggedIn(); });
  Guarded([&] { (void)context.Locale(); });
  Guarded([&] { (void)context.UserEmail(); });
  Guarded([&] { (void)context.UserGuid(); });
  Guarded([&] { (void)context.Username(); });
}

// The private directory as the only home the run knows of.
runtime::HomeVariables HomeOnly() {
  runtime::HomeVariables variables;
  variables.home = Home();
  return variables;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::InitProcess();
  Home() = fuzz::PrivateDir("config");
  // The directory is removed when the process exits normally. The lambda needs no capture because
  // Home() is static.
  std::atexit([] { std::filesystem::remove_all(Home()); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t selector = data[0];
  const std::string content(reinterpret_cast<const char*>(data) + 1, size - 1);
  // Every selector except 0 writes this host file, so only the file that selector chose carries
  // the input.
  const std::string valid_host = R"({"PluginRepos":[{"Name":"Zelcora","Url":"https://x"}],"Locale":"en_US"})";

  // The two low bits give 0 to 3, and value 3 reaches the default branch.
  switch (selector & 3) {
    case 0:
      Write(HostFile(), content);
      Write(CfFile(), CfFileWithToken("bearer a.e30.c"));
      break;
    case 1:
      Write(HostFile(), valid_host);
      Write(CfFile(), content);
      break;
    case 2:
      Write(HostFile(), valid_host);
      Write(CfFile(), CfFileWithToken(content));
      break;
    default:
      Write(HostFile(), valid_host);
      // The content is encoded into the middle part of a three-part token, so the token keeps its
      // shape and only its claims vary.
      Write(CfFile(), CfFileWithToken("bearer eyJhbGciOiJub25lIn0." + Base64(content) + ".sig"));
      break;
  }

  if (selector & 4) {
    auto context = hostkit::NewPluginContext("vpn", runtime::ResolveHomeDirs(HomeOnly()));
    ReadContext(*context);
  } else {
    int reported = 0;
    auto config = runtime::NewCoreConfig(runtime::ResolveHomeDirs(HomeOnly()), [&](const base::Error& err) {
      // No empty error may reach the handler.
      if (!err) fuzz::Violation("an empty error reached the handler");
      ++reported;
    });
    // Bit 3 only takes effect on this branch. For example, selector 0x0D reads the Cloud Foundry
    // file through the plug-in context because bit 2 is set, so its bit 3 is ignored.
    ReadCore(*config, (selector & 8) != 0);
  }
  return 0;
}
