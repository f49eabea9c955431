/*
 * Turns one command's words into a Parsed result, or into the error that ends the run. The service
 * endpoint is resolved first, from the CF_VPN_ENDPOINT override or else from the login state. A
 * help word or a missing usage is handled next, then the command line itself. After that come the
 * -print-defaults listing, the checks of missing values and of a given endpoint, and finally the
 * time limit, current space and request base. The order matters: help can still be answered when
 * the endpoint could not be resolved, unless that failure is a plain error.
 */
#include "vpn/parse.h"

#include "base/secrets.h"
#include "base/strings.h"
#include "i18n/translate.h"
#include "terminal/color.h"
#include "vpn/catalog.h"
#include "vpn/endpoint.h"

namespace vpn {
namespace {

using i18n::T;

// "Error: {{.Err}}\n" around `err`.
base::Error ErrorAround(const base::Error& err) {
  // The wrapped error keeps `err` as its cause, so the cause is still reachable after the "Error:"
  // framing is added.
  return base::Error::Wrap(T("Error: {{.Err}}\n", {{"Err", err}}), err);
}

// Passes `url` to MaskUrlPassword so that the message never shows a password written into the
// endpoint URL.
base::Error EndpointError(const base::Error& err, const std::string& url) {
  return base::Error::New(
      base::MaskUrlPassword(T("Error on getting service endpoint: {{.Err}}", {{"Err", err}}), url));
}

}  // namespace

base::Expected<Parsed> ParseCommand(const Command& command, int positional_count, cli::FlagSet& flag_set,
                                    cli::CommonOptions& common, const Settings& settings, LoginState& login,
                                    terminal::UI& ui) {
  const std::string& override_value = settings.endpoint;
  // Read once for the option's default and the request's base, and only
  // when no override stands in for it.
  base::Expected<std::string> api_endpoint = std::string();
  if (override_value.empty()) api_endpoint = login.ApiEndpoint();
  auto endpoint = ServiceEndpoint(override_value, api_endpoint);
  // A plain endpoint error ends the run at once; any other endpoint error is held back so that
  // help can still be printed, with an empty endpoint default.
  if (!endpoint && endpoint.GetError().IsPlain()) return endpoint.GetError();
  const std::string endpoint_default = endpoint ? *endpoint : std::string();
  const std::optional<std::string> usage = CommandUsage(command.name);
  const std::vector<std::string>& words = command.words;

  Parsed parsed;
  // A help word where the NAME goes asks for help, never for an object of that name.
  if (positional_count == 1 && !words.empty() && cli::IsHelpWord(words[0]) && usage) {
    parsed.output = cli::CommandHelp(flag_set, *usage, endpoint_default, common);
    return parsed;
  }
  // Reported only after the help check, and with the override's password masked; reached only when
  // the help word did not apply.
  if (!endpoint) return EndpointError(endpoint.GetError(), override_value);
  if (!usage) {
    base::Error not_found = base::Error::New(
        T("Could not find usage for command '{{.Cmd}}'.", {{"Cmd", terminal::CommandColor(command.name)}}));
    return ErrorAround(base::Error::Wrap(T("Error occurred on parsing command line. Could not find usage for "
                                           "command '{{.Cmd}}': {{.Err}}\n",
                                           {{"Cmd", command.name}, {"Err", not_found}}),
                                         not_found));
  }

  auto positional =
      cli::ParseCommandLine(flag_set, positional_count, words, *usage, endpoint_default, common);
  // The parser's report is taken before its result is checked, so a complaint is shown even when
  // parsing failed.
  if (std::string report = flag_set.TakeReport(); !report.empty()) ui.Diagnose(report);
  if (!positional) return ErrorAround(positional.GetError());
  // The defaults listing is returned before the argument checks, so missing required values do not
  // block it.
  if (common.print_defaults) {
    parsed.output = flag_set.Defaults();
    return parsed;
  }
  if (auto missing = cli::CheckArguments(flag_set)) return missing;
  if (common.service_endpoint_given) {
    if (auto bad = CheckServiceEndpoint(common.service_endpoint))
      return EndpointError(bad, common.service_endpoint);
  }

  auto time_limit = ExchangeTimeLimit(settings.timeout);
  if (!time_limit) return time_limit.GetError();

  auto space = login.CurrentSpace();
  if (!space) return space.GetError();
  // When an override is set, `api_endpoint` is still the empty string it started as, because the
  // login state was never read.
  auto base = RequestBase(common, !override_value.empty(), api_endpoint);
  if (!base) return base.GetError();
  parsed.positional = std::move(*positional);
  parsed.space = *space;
  parsed.request_base = *base;
  parsed.time_limit = *time_limit;
  return parsed;
}

}  // namespace vpn
