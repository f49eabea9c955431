// create_object: the ike-create, ipsec-create, connection-create and
// gateway-create commands.
#include "vpn/family_util.h"
#include "vpn/multi_cmd.h"
#include "vpn/options.h"
#include "vpn/record_options.h"
#include "vpn/resources.h"

namespace vpn {
namespace {

// The two texts shown after a create: the success text on status 201, and the failure template
// with the status as Err.
struct CreateTexts {
  const char* success;
  const char* failure;
};

// Chooses by exact type word; any word other than ike, ipsec or gateway gets the connection texts.
CreateTexts TextsFor(const std::string& typ) {
  if (typ == "ike") return {"IKE was created.\n", "Error on creating ike: {{.Err}}\n"};
  if (typ == "ipsec") return {"IPSec was created.\n", "Error on creating ipsec: {{.Err}}\n"};
  if (typ == "gateway") return {"Gateway was created.\n", "Error on creating gateway: {{.Err}}\n"};
  return {"Connection was created.\n", "Error on creating connection: {{.Err}}\n"};
}

}  // namespace

// Parses the options, prints the progress line, looks up the kind, then POSTs the built body to
// the kind's collection path; it returns an empty error on success.
base::Error MultiCmd::create_object() {
  FlagSet flagSet(originalCmd);
  RecordOptions options;
  defineCreateOptions(flagSet, options);
  FlagSetDescriptor descriptor{originalCmd, 1, &flagSet};
  auto [positional, parseErr] = parseFlagset(descriptor);
  if (parseErr) return errorAround(parseErr);

  // The rewritten line turned "ike-create" into {"vpn-create", "ike", ...}, so args[1] here is
  // "ike".
  const std::string typ = args[1];
  const std::string& name = positional[0];
  sayProgress(*ui, "Creating {{.typ}} '{{.name}}' in space {{.SpaceName}}...", typ, name, spaceName);

  const Kind* kind = kindByTypeWord(typ);
  if (!kind) return unknownResourceType(typ);
  nlohmann::ordered_json body = createBody(typ, options, name);
  nlohmann::json response;
  auto [answer, err] = doRequest(Action{"POST"}, std::string(kind->collectionPath), &response, &body, 0, typ);
  if (err) return err;

  CreateTexts texts = TextsFor(typ);
  // A request that returns no answer counts as status 0, which falls through to the failure text.
  long status = answer ? answer->StatusCode : 0;
  if (status == 201) {
    ui->Ok();
    ui->Say("%s", {i18n::T(texts.success)});
    return {};
  }
  return base::Error::New(i18n::T(texts.failure, {{"Err", status}}));
}

}  // namespace vpn
