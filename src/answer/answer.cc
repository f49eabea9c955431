#include "answer/answer.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "answer/key_members.h"
#include "base/strings.h"
#include "i18n/translate.h"

namespace answer {
namespace {

// Reads the events of nlohmann's parser and keeps nothing but its error.
struct ErrorOnly : nlohmann::json_sax<nlohmann::json> {
  std::string what;
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    what = e.what();
    return false;
  }
};

base::Error NotUnderstood() { return base::Error::New(i18n::T("JSON was not understood!")); }

// The decoder's words with the secrets masked: they may quote a number of
// the body ("number overflow parsing '9e99999'"), which may be a key.
std::string MaskedWords(std::string_view words, const base::Secrets& secrets) {
  std::string out = secrets.Mask(words);
  for (size_t open = out.find('\''); open != std::string::npos; open = out.find('\'', open + 1)) {
    const size_t close = out.find('\'', open + 1);
    if (close == std::string::npos) break;
    if (secrets.NumberShowsSecret(std::string_view(out).substr(open + 1, close - open - 1))) {
      out.replace(open + 1, close - open - 1, base::kRedactionMask);
      open += base::kRedactionMask.size() + 1;
    } else {
      open = close;
    }
  }
  return out;
}

// Why the in-place reader refused the body, in the decoder's words.
base::Error Unreadable(std::string_view body, bool too_deep, const base::Secrets& secrets) {
  ErrorOnly events;
  nlohmann::json::sax_parse(body, &events);
  if (events.what.empty() && too_deep) {
    static_assert(JsonText::kMaxDepth == 4194304);
    return base::Error::New(i18n::T("The answer is too large to show: it nests deeper than 4194304 levels."));
  }
  // The decoder reads what the in-place reader refuses: they are meant to
  // accept the same texts, so such a body is not trusted either.
  if (events.what.empty()) return NotUnderstood();
  // Without the library's prefix and the text it last read, which may hold
  // a pre-shared key of the answer.
  std::string_view what = base::JsonErrorText(events.what);
  return base::Error::New(
      i18n::T("Error on umarshalling response body: {{.Err}}",
              {{"Err", MaskedWords(what.substr(0, what.find("; last read:")), secrets)}}));
}

// A list answer's member whose value the views cannot show, named by its key.
base::Error UnknownType(const JsonText& doc, const JsonText::Member& list, const base::Secrets& secrets) {
  std::string scratch;
  // The key is the service's text: shown masked, with its control characters escaped.
  std::string key = secrets.Mask(doc.Decode(list.key, scratch));
  return base::Error::New(i18n::T("{{.Resource}} is of a type I don't know how to handle.",
                                  {{"Resource", base::EscapeControls(key, true)}}));
}

}  // namespace

base::Expected<Answer> ReadAnswer(std::string_view body, Shape shape, const base::Secrets& secrets) {
  JsonText text(body);
  if (!text.Valid()) return Unreadable(body, text.TooDeep(), secrets);
  if (text.KindAt(text.Root()) != JsonText::Kind::Object) return NotUnderstood();
  Answer answer(std::move(text), shape, body.size());
  if (shape == Shape::Object) return answer;
  const JsonText& doc = answer.text_;
  answer.lists_ = doc.SortedMembers(doc.Root());
  std::string scratch;
  // A member whose name says it holds keys is no list to show, whatever it holds.
  std::erase_if(answer.lists_,
                [&](const JsonText::Member& list) { return IsKeyMember(doc.Decode(list.key, scratch)); });
  for (const auto& list : answer.lists_) {
    if (doc.KindAt(list.value) != JsonText::Kind::Array) return UnknownType(doc, list, secrets);
  }
  return answer;
}

base::Expected<size_t> CountRows(const Answer& answer, const base::Secrets& secrets) {
  const JsonText& doc = answer.Text();
  size_t rows = 0;
  for (const auto& list : answer.Lists()) {
    for (size_t element = doc.First(list.value); element != JsonText::kNpos;
         element = doc.Next(doc.End(element))) {
      // A row is made of an object's members: no other element is dropped unseen.
      if (doc.KindAt(element) != JsonText::Kind::Object) return UnknownType(doc, list, secrets);
      ++rows;
    }
  }
  return rows;
}

}  // namespace answer
