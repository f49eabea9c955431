/*
 * Streams a checked answer as JSON through one JsonWriter that drops key members and masks the
 * run's secrets: a single object as its root value, or each element of every list the answer
 * holds, gathered into one array.
 */
#include "answer/json_form.h"

#include "answer/json_text.h"
#include "answer/json_write.h"
#include "answer/key_members.h"

namespace answer {

void WriteJsonForm(const Answer& answer, const Layout& layout, bool only_when_shown,
                   const base::Secrets& secrets, bool indent,
                   const std::function<void(std::string_view piece)>& write) {
  const bool is_list = answer.GetShape() == Shape::List;
  // Only an object can be skipped; then nothing at all reaches `write`, not even the newline that
  // Finish adds.
  if (!is_list && only_when_shown && !ObjectShown(answer, layout)) return;

  const JsonText& doc = answer.Text();
  JsonWriter writer({.indent = indent, .leave_out = IsKeyMember, .masked = &secrets}, write);
  if (!is_list) {
    writer.Value(doc, answer.Root());
    writer.Finish();
    return;
  }
  writer.BeginArray();
  for (const JsonText::Member& list : answer.Lists()) {
    for (size_t element = doc.First(list.value); element != JsonText::kNpos;
         element = doc.Next(doc.End(element))) {
      // Every element, an object or not: a program reading the document sees what came.
      writer.Value(doc, element);
    }
  }
  writer.EndArray();
  writer.Finish();
}

}  // namespace answer
