#include "vpn/json_answer.h"

#include "base/json_text.h"
#include "base/json_write.h"
#include "base/large_buffer.h"
#include "base/secrets.h"
#include "vpn/display.h"

namespace vpn {

void WriteJsonAnswer(const Answer& answer, const Kind& kind, bool only_when_shown,
                     const base::Secrets& secrets, bool indent,
                     const std::function<void(std::string_view piece)>& write) {
  using base::JsonText;
  const bool is_list = answer.Shape() == AnswerShape::List;
  if (!is_list && only_when_shown && !ObjectShown(answer, kind)) return;

  const JsonText& doc = answer.Text();
  std::string out;
  // An object alone is written whole: room for about its size at once
  // (more with indentation); pages reserved and never written cost nothing.
  const size_t answer_size = doc.End(answer.Root()) - answer.Root();
  const size_t room = is_list ? kJsonPiece : answer_size / 8 + answer_size * (indent ? 3 : 1);
  base::ReserveLarge(out, room + 64);
  base::JsonWriter::Options options;
  options.indent = indent;
  options.leave_out = base::IsKeyMember;
  options.masked = &secrets;
  options.strings_free_of_secrets = !answer.StringsMayHoldSecrets();
  base::JsonWriter writer(out, std::move(options));
  if (is_list) {
    writer.BeginArray();
    for (const auto& list : answer.Lists()) {
      for (size_t element = doc.First(list.value); element != JsonText::kNpos;
           element = doc.Next(doc.End(element))) {
        if (doc.KindAt(element) != JsonText::Kind::Object) continue;
        writer.Value(doc, element);
        if (out.size() >= kJsonPiece) {
          write(out);
          out.clear();
        }
      }
    }
    writer.EndArray();
  } else {
    writer.Value(doc, answer.Root());
  }
  writer.Finish();
  write(out);
}

}  // namespace vpn
