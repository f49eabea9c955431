#include "vpn/json_answer.h"

#include <vector>

#include "base/json_text.h"
#include "base/json_write.h"
#include "i18n/translate.h"
#include "vpn/display.h"

namespace vpn {

bool IsKeyMember(std::string_view key) {
  std::string letters;
  for (char c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) letters += c;
  }
  return letters.find("psk") != std::string::npos || letters.find("preshared") != std::string::npos;
}

void WriteJsonAnswer(terminal::UI& ui, std::string& out, std::string_view body, AnswerShape shape,
                     bool only_when_shown, const std::string& obj_type, const base::Secrets& secrets,
                     bool indent) {
  using base::JsonText;
  JsonText doc(body);
  if (!doc.Valid()) {
    std::string text = UnreadableAnswerText(body, doc.TooDeep());
    terminal::Fail(ui, text.empty() ? i18n::T("JSON was not understood!") : text);
  }
  const size_t root = doc.Root();
  if (doc.KindAt(root) != JsonText::Kind::Object) terminal::Fail(ui, i18n::T("JSON was not understood!"));

  std::vector<JsonText::Member> lists;
  if (shape == AnswerShape::List) {
    lists = doc.SortedMembers(root);
    std::string scratch;
    for (const auto& list : lists) {
      if (doc.KindAt(list.value) != JsonText::Kind::Array)
        FailUnknownType(ui, std::string(doc.Decode(list.key, scratch)), secrets);
    }
  } else if (only_when_shown && !ObjectShown(doc, root, obj_type)) {
    return;
  }

  base::JsonWriter::Options options;
  options.indent = indent;
  options.leave_out = IsKeyMember;
  options.masked = &secrets;
  base::JsonWriter writer(out, std::move(options));
  if (shape == AnswerShape::List) {
    writer.BeginArray();
    for (const auto& list : lists) {
      for (size_t element = doc.First(list.value); element != JsonText::kNpos;
           element = doc.Next(doc.End(element))) {
        if (doc.KindAt(element) == JsonText::Kind::Object) writer.Value(doc, element);
      }
    }
    writer.EndArray();
  } else {
    writer.Value(doc, root);
  }
  writer.Finish();
}

}  // namespace vpn
