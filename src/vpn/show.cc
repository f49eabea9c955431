// show_object: the list commands (ikes ...) and the single-object views
// (ike NAME ...).
#include "vpn/family_util.h"
#include "vpn/multi_cmd.h"
#include "vpn/options.h"
#include "vpn/resources.h"

namespace vpn {

base::Error MultiCmd::show_object() {
  FlagSet flagSet(originalCmd);
  const std::string typ = args[1];
  const Kind* listKind = kindByListWord(typ);
  // A list word takes no positional name; a type word takes one.
  FlagSetDescriptor descriptor{originalCmd, listKind ? 0 : 1, &flagSet};
  auto [positional, parseErr] = parseFlagset(descriptor);
  if (parseErr) return errorAround(parseErr);

  const std::string name = positional.empty() ? "" : positional[0];
  if (!name.empty()) {
    sayProgress(*ui, "Getting {{.typ}} '{{.name}}' in space {{.SpaceName}}...", typ, name, spaceName);
  } else {
    // The name is passed even here, where it is empty and the template does not use it.
    sayProgress(*ui, "Getting {{.typ}} in space {{.SpaceName}}...", typ, name, spaceName);
  }

  std::string path;
  int listFlag = 0;
  const Kind* kind = listKind;
  // The list word is tried first; a word that is neither a list word nor a type word fails before
  // any request is made.
  if (listKind) {
    path = std::string(listKind->collectionPath);
    listFlag = 1;
  } else if ((kind = kindByTypeWord(typ))) {
    path = std::string(kind->collectionPath) + nameQuery(name);
  } else {
    return base::Error::New(i18n::T("Error on getting {{.ResourceType}}.\n", {{"ResourceType", typ}}));
  }

  nlohmann::json response;
  // Both paths that reach here have set kind; listFlag is 1 only for the list request.
  auto [answer, err] =
      doRequest(Action{"GET"}, path, &response, nullptr, listFlag, std::string(kind->typeWord));
  if (err) return err;
  // No answer counts as status 0; any status but 200, other 2xx codes included, becomes an error
  // that names it.
  long status = answer ? answer->StatusCode : 0;
  if (status == 200) return {};
  return base::Error::New(i18n::T("Error on getting {{.ResourceType}}: {{.ErrCode}}\n",
                                  {{"ResourceType", typ}, {"ErrCode", status}}));
}

}  // namespace vpn
