// delete_object: the ike-delete, ipsec-delete, connection-delete and
// gateway-delete commands.
#include "vpn/family_util.h"
#include "vpn/multi_cmd.h"
#include "vpn/options.h"
#include "vpn/resources.h"

namespace vpn {

// Deletes the named object with DELETE on the collection path plus the name query; no body is
// sent.
base::Error MultiCmd::delete_object() {
  FlagSet flagSet(originalCmd);
  FlagSetDescriptor descriptor{originalCmd, 1, &flagSet};
  auto [positional, parseErr] = parseFlagset(descriptor);
  if (parseErr) return errorAround(parseErr);

  const std::string typ = args[1];
  const std::string& name = positional[0];
  // An empty NAME stops here, before the progress line, so nothing is printed and no request is
  // made.
  if (name.empty()) return base::Error::New(i18n::T("Error: missing ID"));
  sayProgress(*ui, "Deleting {{.typ}} '{{.name}}' in space {{.SpaceName}}...", typ, name, spaceName);

  const Kind* kind = kindByTypeWord(typ);
  if (!kind) {
    return base::Error::New(
        i18n::T("{{.ResourceType}} is not recognized. Please check your input.\nValid types are connection, "
                "ike, ipsec or "
                "gateway.\n",
                {{"ResourceType", typ}}));
  }
  nlohmann::json response;
  auto [answer, err] = doRequest(Action{"DELETE"}, std::string(kind->collectionPath) + nameQuery(name),
                                 &response, nullptr, 0, typ);
  if (err) return err;
  // Only 200 means success, which prints OK and an empty line. Any other status, including 0 when
  // no answer came back, becomes the generic Err template.
  long status = answer ? answer->StatusCode : 0;
  if (status == 200) {
    ui->Ok();
    ui->Say("%s", {std::string()});
    return {};
  }
  return base::Error::New(i18n::T("Error: {{.Err}}\n", {{"Err", status}}));
}

}  // namespace vpn
