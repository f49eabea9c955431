/*
 * Builds the trace form of header lines and bodies. MaskHeaderLines walks the text one line at a
 * time: it replaces credential header values outright, then masks secrets in each remaining value.
 * MaskBody hands a body to the caller's rule or, without one, to the secrets' own masking.
 */
#include "http/redaction.h"

#include "base/strings.h"

namespace http {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

bool IsCredentialHeader(std::string_view name) {
  return base::EqualFold(name, "X-Auth-Token") || base::EqualFold(name, "Authorization") ||
         base::EqualFold(name, "Proxy-Authorization");
}

std::string MaskBody(std::string_view body, const base::Secrets& secrets, BodyMask mask) {
  // Without a rule only the secrets are masked; with one, the rule's pieces are joined into one
  // string.
  if (!mask) return secrets.Mask(body);
  std::string shown;
  mask(body, secrets, [&](std::string_view piece) { shown += piece; });
  return shown;
}

std::string MaskHeaderLines(std::string_view lines, const base::Secrets& secrets) {
  std::string out;
  out.reserve(lines.size());
  // Set after a masked credential line so that its folded continuation lines, which start with a
  // space or tab, are dropped rather than shown.
  bool continues_credential = false;
  size_t i = 0;
  while (i < lines.size()) {
    size_t nl = lines.find('\n', i);
    size_t end = nl == std::string_view::npos ? lines.size() : nl + 1;
    std::string_view line = lines.substr(i, end - i);
    i = end;
    std::string_view content = line;
    std::string_view line_end;
    if (content.ends_with("\r\n")) {
      line_end = "\r\n";
    } else if (content.ends_with("\n")) {
      line_end = "\n";
    }
    // The line end is kept apart and put back unchanged; a last line without one gets none.
    content.remove_suffix(line_end.size());
    // A folded continuation of a masked value belongs to the value.
    if (continues_credential && !content.empty() && (content[0] == ' ' || content[0] == '\t')) continue;
    continues_credential = false;
    size_t colon = content.find(':');
    if (colon != std::string_view::npos) {
      std::string_view name = content.substr(0, colon);
      while (!name.empty() && IsBlank(name.back())) name.remove_suffix(1);
      if (IsCredentialHeader(name)) {
        // Name and colon are kept as sent, then one space and the mask: "Authorization: Bearer
        // x\r\n" becomes "Authorization: " plus the mask plus "\r\n".
        out.append(content.substr(0, colon + 1));
        out += ' ';
        out += kRedactionMask;
        out.append(line_end);
        continues_credential = true;
        continue;
      }
    }
    if (secrets.Empty()) {
      out.append(line);
      continue;
    }
    // The value is masked on its own, so that a short secret standing whole there is found.
    size_t value = colon == std::string_view::npos ? 0 : colon + 1;
    while (value < content.size() && IsBlank(content[value])) ++value;
    size_t value_end = content.size();
    while (value_end > value && IsBlank(content[value_end - 1])) --value_end;
    out += secrets.Mask(content.substr(0, value));
    out += secrets.Mask(content.substr(value, value_end - value));
    out.append(content.substr(value_end));
    out.append(line_end);
  }
  return out;
}

}  // namespace http
