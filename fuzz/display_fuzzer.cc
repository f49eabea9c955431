// Service answers on their way to the console: checked once (ReadAnswer),
// then shown as result tables read in place. The output must be the same,
// byte for byte, as that of the whole-document oracle (the answer decoded
// whole, trimmed and printed), the same failure included, and no table line
// may carry a raw control byte or invisible character of the answer.
//
// The JSON form of the same answer must be one valid document with no raw
// control byte or invisible character, holding the answer's objects without
// their pre-shared keys (nor lists named as keys), or nothing when the
// answer is refused. A number of the answer taken as a secret of the run
// (a numeric key) shows in no form, with either sign and in any spelling.
// Lists that hold elements other than objects are refused by the table as
// by the oracle, and written whole by the JSON form.
//
// Input: one selector byte (kind of answer, list or single, indentation),
// then the body.
#include <algorithm>
#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "answer/answer.h"
#include "answer/detail.h"
#include "answer/display.h"
#include "answer/json_form.h"
#include "answer/table.h"
#include "base/error.h"
#include "base/strings.h"
#include "common/display_oracle.h"
#include "fuzz_util.h"

namespace {

using nlohmann::json;

// What a display printed through a UI of its own, and its error ("" for none).
template <typename F>
std::pair<std::string, std::string> Captured(F show) {
  std::istringstream in;
  std::ostringstream out;
  auto ui = terminal::NewUI(in, out);
  base::Error err = show(*ui);
  return {out.str(), err.Message()};
}

// No character that shows nothing but changes how text looks, and no byte
// that is no UTF-8.
void CheckNoInvisible(const std::string& text, const char* where) {
  for (size_t i = 0; i < text.size();) {
    char32_t code = 0;
    const size_t length = base::DecodeUtf8(text, i, &code);
    if (length == 0) fuzz::Violation(std::string("a byte that is no UTF-8 in ") + where);
    if (base::InvisibleCharacter(code)) fuzz::Violation(std::string("a raw invisible character in ") + where);
    i += length;
  }
}

// No byte of a table line drives the terminal but the header's own bold on and off.
void CheckNoControls(const std::string& printed) {
  CheckNoInvisible(printed, "a table line");
  std::string text = printed;
  for (std::string_view own : {"\x1B[1m", "\x1B[0m"}) {
    for (size_t at; (at = text.find(own)) != std::string::npos;) text.erase(at, own.size());
  }
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    bool c1 = c == 0xC2 && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80;
    if ((c < 0x20 && c != '\n') || c == 0x7F || c1) fuzz::Violation("raw control byte in a table line");
  }
}

// No key of the kind's hide list is left in `object`.
void CheckHidden(const json& object, const vpn::Kind& kind) {
  if (!object.is_object()) return;
  for (auto key : kind.hidden) {
    if (object.contains(std::string(key))) fuzz::Violation("hidden key left: " + std::string(key));
  }
}

// The decoded answer trimmed and printed by the oracle.
void Show(json answer, int list_flag, const vpn::Kind& kind) {
  terminal::UI& ui = terminal::StdUI();
  const auto shape = list_flag == 1 ? answer::Shape::List : answer::Shape::Object;
  // An answer the display does not understand is an error, nothing more.
  if (display_oracle::HideFields(answer, shape, kind)) return;
  if (shape == answer::Shape::List) {
    for (const auto& [key, list] : answer.items()) {
      for (const auto& element : list) CheckHidden(element, kind);
    }
    (void)display_oracle::PrintTableList(ui, answer, kind);
  } else {
    CheckHidden(answer, kind);
    (void)display_oracle::PrintTable(ui, answer, kind);
  }
}

// A table whose columns are the answer's own keys: headings of any text.
void OwnColumns(const json& answer) {
  std::vector<std::string> fields;
  for (const auto& [key, value] : answer.items()) {
    fields.push_back(key);
    if (fields.size() == 8) break;
  }
  display_oracle::DocumentTable table(fields);
  table.hide_head = fields.size() % 2 == 1;
  table.AddRow(answer);
  for (const auto& [key, value] : answer.items()) {
    if (value.is_object()) table.AddRow(value);
  }
  (void)answer::Table(fields).GetHead();
  CheckNoControls(Captured([&](terminal::UI& ui) { return table.Print(ui); }).first);
}

// How deep the JSON text nests; comparing documents recurses.
size_t Depth(std::string_view text) {
  size_t depth = 0, deepest = 0;
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      if (c == '\\') ++i;
      if (c == '"') in_string = false;
      continue;
    }
    if (c == '"') in_string = true;
    if (c == '[' || c == '{') deepest = std::max(deepest, ++depth);
    if ((c == ']' || c == '}') && depth > 0) --depth;
  }
  return deepest;
}

// `value` without its pre-shared key members, at every depth.
json WithoutKeys(const json& value) {
  if (value.is_array()) {
    json out = json::array();
    for (const auto& element : value) out.push_back(WithoutKeys(element));
    return out;
  }
  if (!value.is_object()) return value;
  json out = json::object();
  for (const auto& [key, member] : value.items()) {
    if (!answer::IsKeyMember(key)) out[key] = WithoutKeys(member);
  }
  return out;
}

void CheckJsonForm(const std::string& body, answer::Shape shape, const vpn::Kind& kind, bool indent) {
  auto checked = answer::ReadAnswer(body, shape, {});
  if (!checked) return;
  std::string out;
  answer::WriteJsonForm(*checked, kind.ToLayout(), false, {}, indent,
                        [&](std::string_view piece) { out += piece; });
  if (out.empty() || out.back() != '\n') fuzz::Violation("JSON form without its closing newline");
  CheckNoInvisible(out, "the JSON form");
  for (size_t i = 0; i < out.size(); ++i) {
    auto c = static_cast<unsigned char>(out[i]);
    bool c1 = c == 0xC2 && i + 1 < out.size() && (static_cast<unsigned char>(out[i + 1]) & 0xE0) == 0x80;
    if ((c < 0x20 && c != '\n') || c == 0x7F || c1) fuzz::Violation("raw control byte in the JSON form");
    if (c == '\n' && !indent && i + 1 != out.size()) fuzz::Violation("a line break in the compact form");
  }
  json written;
  try {
    written = json::parse(out);
  } catch (const json::exception& e) {
    fuzz::Violation(std::string("the JSON form does not parse: ") + e.what() + "\n" + out);
  }
  if (Depth(body) > 200) return;
  json answer = json::parse(body);
  json want;
  if (shape == answer::Shape::List) {
    want = json::array();
    for (const auto& [key, list] : answer.items()) {
      if (answer::IsKeyMember(key)) continue;  // a list of keys is left out whole
      // Every element, an object or not.
      for (const auto& element : list) want.push_back(WithoutKeys(element));
    }
  } else {
    want = WithoutKeys(answer);
  }
  if (written != want) fuzz::Violation("the JSON form differs from the answer:\n" + out);
}

// `text` without the escapes of a character by its number (\x1b, \u202e,
// \U000e0001), whose hex digits are no digits of the answer.
std::string WithoutNumberEscapes(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      const size_t digits = text[i + 1] == 'x' ? 2 : text[i + 1] == 'u' ? 4 : text[i + 1] == 'U' ? 8 : 0;
      if (digits > 0 && i + 1 + digits < text.size()) {
        i += 1 + digits;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// The first number of the body of four digits or more, its sign aside, as
// a secret of the run: no form of the answer shows it, whatever the sign
// and the spelling the service gives it.
void CheckNumberSecret(const std::string& body, answer::Shape shape, const vpn::Kind& kind) {
  std::string digits;
  for (size_t i = 0; i < body.size() && digits.empty(); ++i) {
    if (body[i] < '1' || body[i] > '9' ||
        (i > 0 && std::string_view(":[,- ").find(body[i - 1]) == std::string_view::npos))
      continue;
    size_t end = i;
    while (end < body.size() && body[end] >= '0' && body[end] <= '9') ++end;
    if (end - i >= 4 && end - i <= 18) digits = body.substr(i, end - i);
    i = end;
  }
  if (digits.empty()) return;
  base::Secrets secrets;
  secrets.Add(digits);
  auto checked = answer::ReadAnswer(body, shape, secrets);
  if (!checked) return;
  const auto table =
      Captured([&](terminal::UI& ui) { return answer::ShowTable(ui, *checked, kind.ToLayout(), secrets); });
  const auto detail =
      Captured([&](terminal::UI& ui) { return answer::ShowDetail(ui, *checked, {}, secrets); });
  std::string document;
  answer::WriteJsonForm(*checked, kind.ToLayout(), false, secrets, false,
                        [&](std::string_view piece) { document += piece; });
  for (const std::string& shown : {table.first + table.second, detail.first + detail.second, document}) {
    if (WithoutNumberEscapes(shown).find(digits) != std::string::npos) {
      fuzz::Violation("a number that is a secret was shown: " + digits + "\n" + shown);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::InitProcess();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t selector = data[0];
  const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
  const vpn::Kind& kind = *display_oracle::kKinds[(selector & 0x0F) % display_oracle::kKinds.size()];
  const int list_flag = (selector & 0x10) ? 1 : (selector & 0x20) ? 2 : 0;

  // The body read in place against the whole document, for both shapes.
  for (auto shape : {answer::Shape::List, answer::Shape::Object}) {
    auto in_place = Captured([&](terminal::UI& ui) {
      auto answer = answer::ReadAnswer(body, shape, {});
      return answer ? answer::ShowTable(ui, *answer, kind.ToLayout(), {}) : answer.GetError();
    });
    auto document =
        Captured([&](terminal::UI& ui) { return display_oracle::ShowDocument(ui, body, shape, kind); });
    if (in_place != document) {
      fuzz::Violation("in-place display differs:\n" + in_place.first + in_place.second +
                      "\n---- document:\n" + document.first + document.second);
    }
    if (in_place.second.empty()) CheckNoControls(in_place.first);
    CheckJsonForm(body, shape, kind, (selector & 0x40) != 0);
    CheckNumberSecret(body, shape, kind);
  }

  json answer;
  try {
    answer = json::parse(body);
  } catch (const json::exception&) {
    return 0;  // the answer is refused with the decoder's message
  }
  (void)display_oracle::CellText(answer);
  if (!answer.is_object()) return 0;  // "JSON was not understood!"
  OwnColumns(answer);
  Show(std::move(answer), list_flag, kind);
  return 0;
}
