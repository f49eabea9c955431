// MultiCmd: the plug-in object the host contract names. Its methods are a
// thin façade over the dispatcher, the option parser, the service call and
// the display; its state carries one command run.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "cli/options.h"
#include "http/request.h"
#include "runtime/plugin.h"
#include "terminal/ui.h"
#include "vpn/kinds.h"
#include "vpn/output_form.h"

namespace vpn {

using http::Action;
using http::Response;

// What one command run has learnt so far.
struct RunState {
  std::string original_cmd;        // the command as the host gave it
  std::vector<std::string> args;  // the rewritten command line
  std::string service_endpoint;
  bool service_endpoint_given = false;  // -service-endpoint on the command line
  bool debug_flag = false;
  bool print_defaults = false;  // -print-defaults / -pd of the run
  std::string space_guid;
  std::string space_name;
  cli::CommonOptions common;              // what the common options of the command's flag set write to
  OutputForm output = OutputForm::Table;  // CF_VPN_OUTPUT
  // The JSON form of the answer, written when the run ends in success: a
  // failure after the answer leaves standard output empty.
  std::string document;
};

class MultiCmd : public runtime::Plugin {
 public:
  runtime::PluginMetadata GetMetadata() override;
  // Runs one command line and ends every failure here, with its status.
  void Run(runtime::PluginContext& context, const std::vector<std::string>& args) override;

  // Dispatch.
  std::pair<std::string, base::Error> GetUsageForTrimmedCommand() const;

  // The four command families.
  base::Error ShowObject();
  base::Error CreateObject();
  base::Error UpdateObject();
  base::Error DeleteObject();

  // Option parsing: returns the positional arguments, or a finished message.
  std::pair<std::vector<std::string>, base::Error> ParseFlagset(cli::FlagSetDescriptor& descriptor);

  // Service address and token.
  std::pair<std::string, base::Error> GetCalculatedCfServiceEndpoint();
  // The request base address derived from the host's API endpoint.
  std::pair<std::string, base::Error> GetConfigData();
  std::pair<std::string, base::Error> GetBearerToken();
  // The base every request goes to: the overriding endpoint when one was
  // set (CF_VPN_ENDPOINT or -service-endpoint), else GetConfigData.
  std::string RequestBase();

  // One REST exchange, then the display of the answer. When `response` is
  // given the answer is decoded and shown as a table, or with
  // CF_VPN_OUTPUT=json kept as the run's document (`response` itself stays
  // as it is); `data`, when given, is the JSON body.
  std::pair<std::optional<Response>, base::Error> DoRequest(const Action& action, const std::string& path,
                                                            nlohmann::json* response,
                                                            const nlohmann::ordered_json* data,
                                                            AnswerShape shape, const std::string& obj_type);

  terminal::UI* ui = nullptr;  // every message of the run goes through it
  runtime::PluginContext* cli = nullptr;
  RunState state;
};

}  // namespace vpn
