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

// A run of a list's elements: from `begin` up to `end` (npos: the list's
// end), `bytes` of the answer.
struct Run {
  size_t begin;
  size_t end;
  size_t bytes;
};

// The lists' elements in runs of about kJsonPiece bytes of the answer.
std::vector<Run> Runs(const Answer& answer) {
  const JsonText& doc = answer.Text();
  std::vector<Run> runs;
  for (const auto& list : answer.Lists()) {
    const size_t list_end = doc.End(list.value);
    const std::vector<size_t> starts = doc.SplitArray(list.value, (list_end - list.value) / kJsonPiece + 1);
    for (size_t i = 0; i < starts.size(); ++i) {
      const bool last = i + 1 == starts.size();
      runs.push_back(
          {starts[i], last ? JsonText::kNpos : starts[i + 1], (last ? list_end : starts[i + 1]) - starts[i]});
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

  // Each run is written by a writer of its own; a run's text starts with
  // the comma that joins it to the elements before it, which the first
  // element of all goes without.
  bool any = false;
  auto pass_on = [&](std::string_view piece) {
    if (piece.empty()) return;
    if (!any) piece.remove_prefix(1);
    any = true;
    write(piece);
  };
  // With `in_pieces` the text is passed on whenever it reaches kJsonPiece.
  auto write_run = [&](const Run& run, base::LargeString& piece, bool in_pieces) {
    // Room for a run's text at once: a huge page, never copied as it grows.
    piece.reserve(2 * kJsonPiece - 1);
    base::JsonWriter run_writer(piece, options);
    run_writer.ContinueArray();
    for (size_t element = run.begin; element != run.end && element != JsonText::kNpos;
         element = doc.Next(doc.End(element))) {
      // Only objects are records.
      if (doc.KindAt(element) != JsonText::Kind::Object) continue;
      run_writer.Value(doc, element);
      if (in_pieces && piece.size() >= kJsonPiece) {
        pass_on(piece);
        piece.clear();
      }
    }
  };
  writer.BeginArray();
  write(out);
  // Runs of about kJsonPiece are made two at a time. A run the list could
  // not be cut in (no array or object to cut at) is written here, in pieces,
  // so that it never waits whole in memory.
  const std::vector<Run> runs = Runs(answer);
  for (size_t first = 0; first < runs.size();) {
    if (runs[first].bytes > 2 * kJsonPiece) {
      base::LargeString piece;
      write_run(runs[first++], piece, true);
      pass_on(piece);
      continue;
    }
    size_t next = first;
    while (next < runs.size() && runs[next].bytes <= 2 * kJsonPiece) ++next;
    base::MakeInOrder(
        next - first,
        [&](size_t part, size_t /*thread*/, base::LargeString& piece) {
          write_run(runs[first + part], piece, false);
        },
        pass_on);
    first = next;
  }
  out.clear();
  if (any) writer.ContinueArray();
  writer.EndArray();
  writer.Finish();
  write(out);
}

}  // namespace vpn
