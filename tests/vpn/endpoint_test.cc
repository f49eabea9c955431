/*
 * Tests how a run finds where to send requests and how it gets a token. ServiceEndpoint either
 * derives the service URL from the login's API endpoint or checks CF_VPN_ENDPOINT, RequestBase
 * picks the request base from an overriding endpoint or else from the API host, ExchangeTimeLimit
 * reads CF_VPN_TIMEOUT, and BearerToken runs a cf command found on PATH under the run's deadline.
 * Settings come from the environment through ReadSettings, so each test sets variables with
 * ScopedEnv before reading them. StubCf puts a temporary directory holding a shell script named cf
 * on PATH, so each case can script cf's output, exit code and timing.
 */
#include "vpn/endpoint.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "terminal/color.h"
#include "vpn/vpn_fixture.h"

namespace vpn {
namespace {

using vpn_test::ScopedEnv;

// The fixture holds the login's API endpoint, which a test can overwrite per case before asking
// for the service endpoint.
class EndpointTest : public vpn_test::VpnTest {
 protected:
  // The default of -service-endpoint, CF_VPN_ENDPOINT read as a run reads it.
  base::Expected<std::string> Endpoint() { return ServiceEndpoint(ReadSettings().endpoint, api_endpoint_); }

  std::string api_endpoint_ = "https://api.eu-de.zelcora.cloud";  // the login's
};

TEST(EnvVarNameTest, PrefixesTheRootCommand) {
  EXPECT_EQ(cli::GetCfEnvVarName("ENDPOINT"), "CF_VPN_ENDPOINT");
  EXPECT_EQ(cli::GetCfEnvVarName("endpoint"), "CF_VPN_ENDPOINT");
  // The name is upper-cased after the CF_VPN_ prefix, and characters such as the hyphen are kept.
  EXPECT_EQ(cli::GetCfEnvVarName("api-url"), "CF_VPN_API-URL");
}

TEST_F(EndpointTest, ServiceEndpointDerivesFromTheApiDomain) {
  struct Case {
    const char* api;
    const char* expected;
  };
  const Case cases[] = {
      {"https://api.eu-de.zelcora.cloud", "https://vpn.eu-de.zelcora.cloud"},
      {"http://api.example.com:8443", "https://vpn.example.com:8443"},
      {"localhost:9000", "https://vpn.localhost:9000"},  // no dot: the whole endpoint
      {"", "https://vpn."},
  };
  for (const auto& c : cases) {
    api_endpoint_ = c.api;
    auto endpoint = Endpoint();
    ASSERT_TRUE(endpoint) << endpoint.GetError().Message();
    EXPECT_EQ(*endpoint, c.expected) << c.api;
  }
}

TEST_F(EndpointTest, EndpointVariableIsCheckedAndReturnedUnchanged) {
  struct Case {
    const char* value;
    const char* error;  // nullptr: accepted unchanged
  };
  // A set CF_VPN_ENDPOINT is parsed as a URL and, when accepted, returned byte for byte, keeping
  // letter case and a trailing slash. Only the http and https schemes pass, in any letter case;
  // other schemes give Invalid URL, and parse failures follow the form parse "value": reason.
  const Case cases[] = {
      {"https://vpn.example.com", nullptr},
      {"HTTPS://VPN.example.com:8443/base/", nullptr},
      {"Http://127.0.0.1:9000", nullptr},
      {"http://[::1]:8080", nullptr},
      {"http://user:pw@host/a b", nullptr},  // spaces in a path are not checked
      // A query or a fragment would change every request's target.
      {"http://user:pw@host/a b?q=%zz",
       "parse \"http://user:pw@host/a b?q=%zz\": a service endpoint takes no query and no fragment"},
      {"https://h/base#x", "parse \"https://h/base#x\": a service endpoint takes no query and no fragment"},
      {"https://h?x=1", "parse \"https://h?x=1\": a service endpoint takes no query and no fragment"},
      {"ftp://vpn.example.com", "Invalid URL: ftp://vpn.example.com"},
      {"mailto:ops@example.com", "Invalid URL: mailto:ops@example.com"},
      {"vpn.example.com", "parse \"vpn.example.com\": missing protocol scheme"},
      {"://vpn.example.com", "parse \"://vpn.example.com\": missing protocol scheme"},
      {"1http://h", "parse \"1http://h\": missing protocol scheme"},
      {"http://vpn example.com", "parse \"http://vpn example.com\": invalid character \" \" in host name"},
      {"http://h/%zz", "parse \"http://h/%zz\": invalid URL escape \"%zz\""},
      {"http://h/a%2", "parse \"http://h/a%2\": invalid URL escape \"%2\""},
      {"http://h#%", "parse \"http://h#%\": invalid URL escape \"%\""},
      {"http://h%41", "parse \"http://h%41\": invalid URL escape \"%41\""},
      {"http://h:port", "parse \"http://h:port\": invalid port \":port\" after host"},
      {"http://[::1", "parse \"http://[::1\": missing ']' in host"},
      {"http://us er@h", "parse \"http://us er@h\": net/url: invalid userinfo"},
      {"http://h\x01", "parse \"http://h\\x01\": net/url: invalid control character in URL"},
      {"http://h/\x7f", "parse \"http://h/\\x7f\": net/url: invalid control character in URL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // The variable is set before Endpoint runs, since that helper reads the settings afresh on
    // each call.
    ScopedEnv env("CF_VPN_ENDPOINT", c.value);
    auto endpoint = Endpoint();
    if (c.error) {
      ASSERT_FALSE(endpoint);
      EXPECT_EQ(endpoint.GetError().Message(), c.error);
      EXPECT_FALSE(endpoint.GetError().IsPlain());
    } else {
      ASSERT_TRUE(endpoint) << endpoint.GetError().Message();
      EXPECT_EQ(*endpoint, c.value);
    }
  }
}

// An empty value counts as unset, so the endpoint falls back to the one derived from the login.
TEST_F(EndpointTest, EmptyEndpointVariableCountsAsUnset) {
  ScopedEnv env("CF_VPN_ENDPOINT", "");
  EXPECT_EQ(ReadSettings().endpoint, "");
  EXPECT_EQ(*Endpoint(), "https://vpn.eu-de.zelcora.cloud");
}

// CF_VPN_TIMEOUT takes only a plain run of ASCII digits: unset or empty gives 300 seconds, leading
// zeros are fine, and a value too large is clamped to 1000000000 seconds. A sign, a space, a unit,
// a fraction, hex or any other character is refused with an error that starts with the fixed
// message.
TEST(ExchangeTimeLimitTest, WholeSecondsOnly) {
  struct Case {
    const char* value;  // nullptr: unset
    long seconds;       // -1: refused
  } cases[] = {
      {nullptr, 300},
      {"", 300},
      {"0", 0},
      {"2", 2},
      {"007", 7},
      {"99999999999999999999", 1'000'000'000},
      {"1.5", -1},
      {"-1", -1},
      {"+5", -1},
      {" 5", -1},
      {"5s", -1},
      {"0x10", -1},
      {"\xef\xbc\x95", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    ScopedEnv env("CF_VPN_TIMEOUT", c.value);
    auto limit = ExchangeTimeLimit(ReadSettings().timeout);
    if (c.seconds < 0) {
      ASSERT_FALSE(limit);
      EXPECT_EQ(
          limit.GetError().Message().rfind("Error: CF_VPN_TIMEOUT must be a whole number of seconds", 0), 0u)
          << limit.GetError().Message();
    } else {
      ASSERT_TRUE(limit) << limit.GetError().Message();
      EXPECT_EQ(limit->count(), c.seconds);
    }
  }
}

TEST(DefaultRequestBaseTest, GluesThePrefixToTheApiHost) {
  struct Case {
    const char* api;
    const char* expected;
  };
  const Case cases[] = {
      {"https://api.eu-de.zelcora.cloud", "https://vpn-api.eu-de.zelcora.cloud:443"},
      {"api.example.com", "https://vpn-api.example.com:443"},
      {"http://api.example.com", "https://vpn-http://api.example.com:443"},  // only https:// is dropped
      {"HTTPS://api.example.com", "https://vpn-HTTPS://api.example.com:443"},
      {"", "https://vpn-:443"},
  };
  for (const auto& c : cases) EXPECT_EQ(DefaultRequestBase(c.api), c.expected) << c.api;
}

TEST_F(EndpointTest, RequestBaseFollowsAnOverridingEndpoint) {
  cli::CommonOptions common;
  // The lambda rereads CF_VPN_ENDPOINT on each call, so the variable set later in the test takes
  // effect.
  auto base = [&] { return *RequestBase(common, !ReadSettings().endpoint.empty(), api_endpoint_); };
  EXPECT_EQ(base(), "https://vpn-api.eu-de.zelcora.cloud:443");

  // An endpoint equal to the default steers nothing while it is not marked as given; the base
  // stays derived from the API host.
  common.service_endpoint = "https://vpn.eu-de.zelcora.cloud";  // the default alone does not steer
  EXPECT_EQ(base(), "https://vpn-api.eu-de.zelcora.cloud:443");

  common.service_endpoint = "http://127.0.0.1:9000//";
  common.service_endpoint_given = true;
  // An endpoint marked as given becomes the base, with its trailing slashes removed.
  EXPECT_EQ(base(), "http://127.0.0.1:9000");

  common.service_endpoint_given = false;
  // Without the given flag, a set CF_VPN_ENDPOINT also makes the flag's value the base, again with
  // the trailing slash removed.
  ScopedEnv env("CF_VPN_ENDPOINT", "http://localhost:7000/");
  common.service_endpoint = "http://localhost:7000/";
  EXPECT_EQ(base(), "http://localhost:7000");
}

// A directory on PATH holding a stub `cf` with the given script body.
class StubCf {
 public:
  // The directory name includes the process id; path_ takes over PATH for the life of the stub,
  // and PATH is then set to hold only this directory.
  explicit StubCf(const std::string& body)
      : dir_(std::filesystem::temp_directory_path() / ("vpn_cf_" + std::to_string(::getpid()))),
        path_("PATH", nullptr) {
    std::filesystem::create_directories(dir_);
    // With an empty body no cf file is written, so the PATH holds only an empty directory and cf
    // cannot be found.
    if (!body.empty()) {
      auto file = dir_ / "cf";
      // The body is written as a shell script and made executable by its owner only.
      std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
      ::chmod(file.c_str(), 0700);
    }
    ::setenv("PATH", dir_.c_str(), 1);
  }
  // Removes the directory with its script, so the next case starts again from an empty directory
  // at the same path.
  ~StubCf() { std::filesystem::remove_all(dir_); }

 private:
  std::filesystem::path dir_;
  ScopedEnv path_;
};

TEST_F(EndpointTest, BearerTokenComesFromCf) {
  struct Case {
    const char* script;
    const char* token;  // nullptr: the login error
  };
  // The token is the text after the first lower-case "bearer " in cf's output, trimmed of
  // surrounding whitespace, so a later "bearer" stays part of it. A capital Bearer, an empty
  // token, a non-zero exit even with a token printed, or no cf at all each give the same login
  // error.
  const Case cases[] = {
      {"echo 'bearer eyJhbGciOi.payload.sig'", "eyJhbGciOi.payload.sig"},
      {"echo 'Getting OAuth token...'; echo 'OK'; echo; printf '  bearer   abc.def \\t\\n\\n'", "abc.def"},
      {"echo 'x bearer first bearer second'", "first bearer second"},
      {"echo 'Bearer upper-case is no token'", nullptr},
      {"echo 'no token here'", nullptr},
      {"echo 'bearer '", nullptr},
      {"echo 'bearer abc'; exit 1", nullptr},
      {"echo 'FAILED' >&2; exit 2", nullptr},
      {"", nullptr},  // no cf on PATH
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    StubCf cf(c.script);
    auto token = BearerToken(vpn_test::NoCfFile(), {}, base::Deadline());
    if (c.token) {
      ASSERT_TRUE(token) << token.GetError().Message();
      EXPECT_EQ(*token, c.token);
    } else {
      ASSERT_FALSE(token);
      EXPECT_EQ(token.GetError().Message(), "UNAUTHORIZED. Use 'zelcora login' to login.");
    }
  }
}

// With colour forced on, the command in the login error is wrapped by CommandColor and so carries
// an escape sequence; colour is switched back off at the end so later tests see plain text.
TEST_F(EndpointTest, LoginErrorColoursTheCommand) {
  terminal::SetColorVariables({.zelcora_color = "true"});
  terminal::InitColorSupport();
  StubCf cf("exit 1");
  base::Error err = BearerToken(vpn_test::NoCfFile(), {}, base::Deadline()).GetError();
  EXPECT_EQ(err.Message(), "UNAUTHORIZED. Use '" + terminal::CommandColor("zelcora login") + "' to login.");
  EXPECT_NE(err.Message().find("\x1B["), std::string::npos);
  terminal::SetColorVariables({.zelcora_color = "false"});
  terminal::InitColorSupport();
}

// The run's deadline bounds cf; its error names the limit the deadline was made of.
TEST_F(EndpointTest, TheDeadlineBoundsCf) {
  {
    StubCf cf("/bin/sleep 1.5; echo 'bearer t2'");
    // A cf run of 1.5 seconds inside a 4 second deadline still yields its token, so a slow but
    // timely cf is waited for.
    auto token = BearerToken(vpn_test::NoCfFile(), {}, base::Deadline::After(std::chrono::seconds(4)));
    ASSERT_TRUE(token) << token.GetError().Message();
    EXPECT_EQ(*token, "t2");
  }
  struct Case {
    const char* script;
    long limit;
    const char* error;
  };
  // A cf that outlives the deadline is stopped and the message names the limit, with "second" for
  // 1; one that ignores TERM is stopped too. Endless output is cut at 1 MiB, and that error is
  // reported even under a 0 second deadline.
  const Case cases[] = {
      {"exec /bin/sleep 30", 1, "cf oauth-token: not finished within 1 second (CF_VPN_TIMEOUT)"},
      {"trap '' TERM; exec /bin/sleep 30", 2,
       "cf oauth-token: not finished within 2 seconds (CF_VPN_TIMEOUT)"},
      {"exec /usr/bin/yes bearer", 0, "cf oauth-token: more than 1 MiB of output, far more than a token"},
      {"exec /usr/bin/yes bearer", 300, "cf oauth-token: more than 1 MiB of output, far more than a token"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    StubCf cf(c.script);
    auto token = BearerToken(vpn_test::NoCfFile(), {}, base::Deadline::After(std::chrono::seconds(c.limit)));
    ASSERT_FALSE(token);
    EXPECT_EQ(token.GetError().Message(), c.error);
  }
}

}  // namespace
}  // namespace vpn
