// MultiCmd: the plug-in object. Its fields carry one command run from the
// dispatcher through option parsing to the request.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "runtime/plugin.h"
#include "terminal/ui.h"

namespace vpn {

class FlagSet;
struct FlagSetDescriptor;

// The HTTP method of a request.
struct Action {
  std::string text;
  const std::string& String() const { return text; }
};

// What a caller learns of an answer; the body has been read already.
struct Response {
  long StatusCode = 0;
  std::string Body;
};

class MultiCmd : public runtime::Plugin {
 public:
  runtime::PluginMetadata GetMetadata() override;
  void Run(runtime::PluginContext& context, const std::vector<std::string>& args) override;

  // Dispatch.
  std::pair<std::string, base::Error> getUsageForTrimmedCommand() const;

  // The four command families.
  base::Error show_object();
  base::Error create_object();
  base::Error update_object();
  base::Error delete_object();

  // Option parsing: returns the positional arguments, or a finished message.
  std::pair<std::vector<std::string>, base::Error> parseFlagset(FlagSetDescriptor& descriptor);

  // Service address and token.
  std::pair<std::string, base::Error> getCalculatedCFServiceEndpoint();
  std::pair<std::string, base::Error> GetConfigData();
  std::pair<std::string, base::Error> getBearerToken();
  // The base every request goes to: the overriding endpoint when one was
  // set (CF_VPN_ENDPOINT or -service-endpoint), else GetConfigData.
  std::string requestBase();

  // One REST exchange. `response`, when given, receives the decoded answer,
  // which is then shown; `data`, when given, is the JSON body.
  std::pair<std::optional<Response>, base::Error> doRequest(const Action& action, const std::string& path,
                                                            nlohmann::json* response,
                                                            const nlohmann::ordered_json* data, int listFlag,
                                                            const std::string& objType);

  // State of the run.
  terminal::UI* ui = nullptr;
  runtime::PluginContext* cli = nullptr;
  std::string originalCmd;
  std::vector<std::string> args;
  std::string serviceEndpoint;
  bool serviceEndpointGiven = false;  // -service-endpoint on the command line
  bool debugFlag = false;
  bool printDefaults = false;  // -print-defaults / -pd of the run
  std::string spaceGuid;
  std::string spaceName;
};

// The host's command line as the families read it: "vpn-" + family word,
// the resource word, then the rest unchanged. Needs at least one element.
std::vector<std::string> rewriteCommandLine(const std::vector<std::string>& commandLine);
// Every "vpn-" removed.
std::string getTrimmedCommand(std::string_view word);
// "CF_" + "VPN" + "_" + upper-cased name.
std::string getCfEnvVarName(std::string_view name);

}  // namespace vpn
