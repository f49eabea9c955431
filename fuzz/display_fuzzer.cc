// Service answers on their way to the console: decoded as the request
// engine decodes them, trimmed by hide_fields, printed as result tables.
//
// Input: one selector byte (kind of answer, list or single), then the body.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "clitable/result_table.h"
#include "fuzz_util.h"
#include "vpn/display.h"

namespace {

using nlohmann::json;

constexpr std::array<const char*, 6> kKinds = {"ike", "ipsec", "connection", "gateway", "", "vpn"};

// No key of the kind's hide list is left in `object`.
void CheckHidden(const json& object, const std::string& objType) {
  if (!object.is_object()) return;
  for (auto key : vpn::hiddenFor(objType)) {
    if (object.contains(std::string(key))) fuzz::Violation("hidden key left: " + std::string(key));
  }
}

// The answer as the request engine shows it.
void Show(json answer, int listFlag, const std::string& objType) {
  terminal::UI& ui = terminal::StdUI();
  const auto shape = listFlag == 1 ? vpn::AnswerShape::List : vpn::AnswerShape::Object;
  try {
    vpn::hide_fields(ui, answer, shape, objType);
    if (shape == vpn::AnswerShape::List) {
      for (const auto& [key, list] : answer.items()) {
        for (const auto& element : list) CheckHidden(element, objType);
      }
      vpn::printTable_list(ui, answer, objType);
    } else {
      CheckHidden(answer, objType);
      vpn::printTable(ui, answer, objType);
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
  table.HideHead = fields.size() % 2 == 1;
  table.AddRow(answer);
  for (const auto& [key, value] : answer.items()) {
    if (value.is_object()) table.AddRow(value);
  }
  (void)table.getHead();
  table.Print(terminal::StdUI());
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
  const std::string objType = kKinds[(selector & 0x0F) % kKinds.size()];
  const int listFlag = (selector & 0x10) ? 1 : (selector & 0x20) ? 2 : 0;

  json answer;
  try {
    answer = json::parse(body);
  } catch (const json::exception&) {
    return 0;  // the engine fails the command with the decoder's message
  }
  (void)clitable::CellText(answer);
  if (!answer.is_object()) return 0;  // "JSON was not understood!"
  OwnColumns(answer);
  Show(std::move(answer), listFlag, objType);
  return 0;
}
