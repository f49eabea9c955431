// update_object: the ike-update, ipsec-update, connection-update and
// gateway-update commands.
#include "vpn/family_util.h"
#include "vpn/multi_cmd.h"
#include "vpn/options.h"
#include "vpn/record_options.h"
#include "vpn/resources.h"

namespace vpn {
namespace {

// Translation templates for one type word's outcome; the failure text holds an ErrCode slot.
struct UpdateTexts {
  const char* success;
  const char* failure;
};

// Any word other than ike, ipsec and gateway gets the connection texts; this is reached only after
// the word has resolved to a kind.
UpdateTexts TextsFor(const std::string& typ) {
  if (typ == "ike") return {"IKE was updated.\n", "Error on updating ike: {{.ErrCode}}\n"};
  if (typ == "ipsec") return {"IPSec was updated.\n", "Error on updating ipsec: {{.ErrCode}}\n"};
  if (typ == "gateway") return {"Gateway was updated.\n", "Error on updating gateway: {{.ErrCode}}\n"};
  return {"Connection was updated.\n", "Error on updating connection: {{.ErrCode}}\n"};
}

}  // namespace

base::Error MultiCmd::update_object() {
  FlagSet flagSet(originalCmd);
  RecordOptions options;
  defineUpdateOptions(flagSet, options);
  FlagSetDescriptor descriptor{originalCmd, 1, &flagSet};
  auto [positional, parseErr] = parseFlagset(descriptor);
  if (parseErr) return errorAround(parseErr);

  const std::string typ = args[1];
  const std::string& name = positional[0];
  // An empty name is refused before the progress message and before any request.
  if (name.empty()) return base::Error::New(i18n::T("Error: missing name"));
  sayProgress(*ui, "Updating {{.typ}} '{{.name}}' in space {{.SpaceName}}...", typ, name, spaceName);

  const Kind* kind = kindByTypeWord(typ);
  if (!kind) return unknownResourceType(typ);
  // The body is ordered JSON, so its keys go out in the order updateBody adds them.
  nlohmann::ordered_json body = updateBody(typ, options);
  nlohmann::json response;
  auto [answer, err] =
      doRequest(Action{"PUT"}, std::string(kind->collectionPath) + nameQuery(name), &response, &body, 0, typ);
  if (err) return err;

  UpdateTexts texts = TextsFor(typ);
  long status = answer ? answer->StatusCode : 0;
  // Only 200 counts as updated; no answer gives status 0, which is reported through the failure
  // template like any other code.
  if (status == 200) {
    ui->Ok();
    ui->Say("%s", {i18n::T(texts.success)});
    return {};
  }
  return base::Error::New(i18n::T(texts.failure, {{"ErrCode", status}}));
}

}  // namespace vpn
