// Service answers on their way to the console: decoded as the request
// engine decodes them, trimmed by hide_fields, printed as result tables.
// The engine reads the body in place (showAnswer); its output must be the
// same, byte for byte, as that of a whole document trimmed and printed,
// and no table line may carry a raw control byte of the answer.
//
// The JSON form of the same answer must be one valid document with no raw
// control byte, holding the answer's objects without their pre-shared
// keys, or nothing when it fails.
//
// Input: one selector byte (kind of answer, list or single, indentation),
// then the body.
#include <algorithm>
#include <array>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/strings.h"
#include "clitable/result_table.h"
#include "fuzz_util.h"
#include "i18n/translate.h"
#include "vpn/display.h"
#include "vpn/json_answer.h"

namespace {

using nlohmann::json;

constexpr std::array<const char*, 6> kKinds = {"ike", "ipsec", "connection", "gateway", "", "vpn"};

// The output of a run through a UI of its own, and whether it failed.
template <typename F>
std::pair<std::string, bool> Captured(F show) {
  std::istringstream in;
  std::ostringstream out;
  auto ui = terminal::NewUI(in, out);
  bool failed = false;
  try {
    show(*ui);
  } catch (const base::Abort&) {
    failed = true;
  }
  return {out.str(), failed};
}

// No byte of a table line drives the terminal but the header's own bold on and off.
void CheckNoControls(const std::string& printed) {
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
void CheckHidden(const json& object, const std::string& obj_type) {
  if (!object.is_object()) return;
  for (auto key : vpn::HiddenFor(obj_type)) {
    if (object.contains(std::string(key))) fuzz::Violation("hidden key left: " + std::string(key));
  }
}

// The answer as the request engine shows it.
void Show(json answer, int list_flag, const std::string& obj_type) {
  terminal::UI& ui = terminal::StdUI();
  const auto shape = list_flag == 1 ? vpn::AnswerShape::List : vpn::AnswerShape::Object;
  try {
    vpn::HideFields(ui, answer, shape, obj_type);
    if (shape == vpn::AnswerShape::List) {
      for (const auto& [key, list] : answer.items()) {
        for (const auto& element : list) CheckHidden(element, obj_type);
      }
      vpn::PrintTableList(ui, answer, obj_type);
    } else {
      CheckHidden(answer, obj_type);
      vpn::PrintTable(ui, answer, obj_type);
    }
  } catch (const base::Abort&) {
    // Failed: an answer the display does not understand ends the command.
  }
}

// A table whose columns are the answer's own keys: headings of any text.
void OwnColumns(const json& answer) {
  std::vector<std::string> fields;
  for (const auto& [key, value] : answer.items()) {
    fields.push_back(key);
    if (fields.size() == 8) break;
  }
  clitable::Table table(fields);
  table.hide_head = fields.size() % 2 == 1;
  table.AddRow(answer);
  for (const auto& [key, value] : answer.items()) {
    if (value.is_object()) table.AddRow(value);
  }
  (void)table.GetHead();
  CheckNoControls(Captured([&](terminal::UI& ui) { table.Print(ui); }).first);
}

// The way answers were shown before they were read in place: one document.
std::pair<std::string, bool> ShowDocument(const std::string& body, vpn::AnswerShape shape,
                                          const std::string& obj_type) {
  return Captured([&](terminal::UI& ui) {
    json answer;
    try {
      answer = json::parse(body);
    } catch (const json::exception& e) {
      std::string_view what = base::JsonErrorText(e.what());
      terminal::Fail(ui, i18n::T("Error on umarshalling response body: {{.Err}}",
                                 {{"Err", std::string(what.substr(0, what.find("; last read:")))}}));
    }
    if (!answer.is_object()) terminal::Fail(ui, i18n::T("JSON was not understood!"));
    vpn::HideFields(ui, answer, shape, obj_type);
    if (shape == vpn::AnswerShape::List) {
      vpn::PrintTableList(ui, answer, obj_type);
    } else {
      vpn::PrintTable(ui, answer, obj_type);
    }
  });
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
    if (!vpn::IsKeyMember(key)) out[key] = WithoutKeys(member);
  }
  return out;
}

void CheckJsonForm(const std::string& body, vpn::AnswerShape shape, const std::string& obj_type, bool indent) {
  std::string out;
  auto [messages, failed] = Captured(
      [&](terminal::UI& ui) { vpn::WriteJsonAnswer(ui, out, body, shape, false, obj_type, {}, indent); });
  if (failed) {
    if (!out.empty()) fuzz::Violation("a failed JSON form wrote a partial document");
    return;
  }
  if (out.empty() || out.back() != '\n') fuzz::Violation("JSON form without its closing newline");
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
  if (shape == vpn::AnswerShape::List) {
    want = json::array();
    for (const auto& [key, list] : answer.items()) {
      for (const auto& element : list) {
        if (element.is_object()) want.push_back(WithoutKeys(element));
      }
    }
  } else {
    want = WithoutKeys(answer);
  }
  if (written != want) fuzz::Violation("the JSON form differs from the answer:\n" + out);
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
  const std::string obj_type = kKinds[(selector & 0x0F) % kKinds.size()];
  const int list_flag = (selector & 0x10) ? 1 : (selector & 0x20) ? 2 : 0;

  // The body read in place against the whole document, for both shapes.
  for (auto shape : {vpn::AnswerShape::List, vpn::AnswerShape::Object}) {
    auto [inPlace, inPlaceFailed] =
        Captured([&](terminal::UI& ui) { vpn::ShowAnswer(ui, body, shape, obj_type); });
    auto [document, documentFailed] = ShowDocument(body, shape, obj_type);
    if (inPlace != document || inPlaceFailed != documentFailed) {
      fuzz::Violation("in-place display differs:\n" + inPlace + "\n---- document:\n" + document);
    }
    if (!inPlaceFailed) CheckNoControls(inPlace);
    CheckJsonForm(body, shape, obj_type, (selector & 0x40) != 0);
  }

  json answer;
  try {
    answer = json::parse(body);
  } catch (const json::exception&) {
    return 0;  // the engine fails the command with the decoder's message
  }
  (void)clitable::CellText(answer);
  if (!answer.is_object()) return 0;  // "JSON was not understood!"
  OwnColumns(answer);
  Show(std::move(answer), list_flag, obj_type);
  return 0;
}
