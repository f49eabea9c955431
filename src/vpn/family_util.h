// Small pieces the four command families share.
#pragma once

#include <string>

#include "base/error.h"
#include "i18n/translate.h"
#include "terminal/color.h"
#include "terminal/ui.h"

namespace vpn {

// A progress line ("Creating ...") with every value in the entity colour,
// shown exactly as built.
inline void sayProgress(terminal::UI& ui, std::string_view tmpl, const std::string& typ,
                        const std::string& name, const std::string& spaceName) {
  ui.Say("%s", {i18n::T(tmpl, {{"typ", terminal::EntityNameColor(typ)},
                               {"name", terminal::EntityNameColor(name)},
                               {"SpaceName", terminal::EntityNameColor(spaceName)}})});
}

// "Error: {{.Err}}\n" around `err`.
inline base::Error errorAround(const base::Error& err) {
  return base::Error::Wrap(i18n::T("Error: {{.Err}}\n", {{"Err", err}}), err);
}

inline base::Error unknownResourceType(const std::string& typ) {
  return base::Error::New(i18n::T("Error: {{.Err}}\n", {{"Err", "unknown resource type '" + typ + "'"}}));
}

}  // namespace vpn
