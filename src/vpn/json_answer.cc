#include "vpn/json_answer.h"

#include <vector>

#include "base/in_order.h"
#include "base/json_text.h"
#include "base/json_write.h"
#include "base/large_buffer.h"
#include "base/secrets.h"
#include "vpn/display.h"

namespace vpn {
namespace {

using base::JsonText;

// A run of a list's elements: from `begin` up to `end` (npos: the list's end).
struct Run {
  size_t begin;
  size_t end;
};

// The lists' elements in runs of about kJsonPiece bytes of the answer.
std::vector<Run> Runs(const Answer& answer) {
  const JsonText& doc = answer.Text();
  std::vector<Run> runs;
  for (const auto& list : answer.Lists()) {
    const size_t bytes = doc.End(list.value) - list.value;
    const std::vector<size_t> starts = doc.SplitArray(list.value, bytes / kJsonPiece + 1);
    for (size_t i = 0; i < starts.size(); ++i) {
      runs.push_back({starts[i], i + 1 < starts.size() ? starts[i + 1] : JsonText::kNpos});
    }
  }
  return runs;
}

}  // namespace

void WriteJsonAnswer(const Answer& answer, const Kind& kind, bool only_when_shown,
                     const base::Secrets& secrets, bool indent,
                     const std::function<void(std::string_view piece)>& write) {
  const bool is_list = answer.Shape() == AnswerShape::List;
  if (!is_list && only_when_shown && !ObjectShown(answer, kind)) return;

  const JsonText& doc = answer.Text();
  base::JsonWriter::Options options;
  options.indent = indent;
  options.leave_out = base::IsKeyMember;
  options.masked = &secrets;
  options.strings_free_of_secrets = !answer.StringsMayHoldSecrets();
  options.strings_plain = answer.StringsPlain();
  base::LargeString out;
  base::JsonWriter writer(out, options);
  if (!is_list) {
    // An object alone is written whole: room for about its size at once
    // (more with indentation); pages reserved and never written cost nothing.
    const size_t answer_size = doc.End(answer.Root()) - answer.Root();
    out.reserve(answer_size / 8 + answer_size * (indent ? 3 : 1) + 64);
    writer.Value(doc, answer.Root());
    writer.Finish();
    write(out);
    return;
  }

  // Each run is written by a writer of its own, two at a time; a run's text
  // starts with the comma that joins it to the elements before it, which
  // the first element of all goes without.
  const std::vector<Run> runs = Runs(answer);
  bool any = false;
  writer.BeginArray();
  write(out);
  base::MakeInOrder(
      runs.size(),
      [&](size_t part, size_t /*thread*/, base::LargeString& piece) {
        base::JsonWriter run_writer(piece, options);
        run_writer.ContinueArray();
        for (size_t element = runs[part].begin; element != runs[part].end && element != JsonText::kNpos;
             element = doc.Next(doc.End(element))) {
          // Only objects are records.
          if (doc.KindAt(element) == JsonText::Kind::Object) run_writer.Value(doc, element);
        }
      },
      [&](std::string_view piece) {
        if (piece.empty()) return;
        if (!any) piece.remove_prefix(1);
        any = true;
        write(piece);
      });
  out.clear();
  if (any) writer.ContinueArray();
  writer.EndArray();
  writer.Finish();
  write(out);
}

}  // namespace vpn
