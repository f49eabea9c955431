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
    if (secrets.NumberMatches(std::string_view(out).substr(open + 1, close - open - 1))) {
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
    if (doc.KindAt(list.value) == JsonText::Kind::Array) continue;
    // The key is the service's text: shown masked, with its control characters escaped.
    std::string key = secrets.Mask(doc.Decode(list.key, scratch));
    return base::Error::New(i18n::T("{{.Resource}} is of a type I don't know how to handle.",
                                    {{"Resource", base::EscapeControls(key, true)}}));
  }
  return answer;
}

}  // namespace answer
