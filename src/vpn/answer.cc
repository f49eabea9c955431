#include "vpn/answer.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "base/in_order.h"
#include "base/strings.h"
#include "i18n/translate.h"

namespace vpn {
namespace {

using base::JsonText;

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

// From this size on the body is looked at for secrets while it is checked.
constexpr size_t kLookBesideFrom = size_t{1} << 20;

base::Error NotUnderstood() { return base::Error::New(i18n::T("JSON was not understood!")); }

// Why the in-place reader refused the body, in the decoder's words.
base::Error Unreadable(std::string_view body, bool too_deep) {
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
  return base::Error::New(i18n::T("Error on umarshalling response body: {{.Err}}",
                                  {{"Err", std::string(what.substr(0, what.find("; last read:")))}}));
}

}  // namespace

base::Expected<Answer> ReadAnswer(std::string_view body, AnswerShape shape, const base::Secrets& secrets) {
  // Without a backslash in the body every string and key is its own bytes
  // between quotes, so one look at the whole body answers for all of them
  // (whether one may hold a secret, whether all are plain ASCII);
  // for a large body it is taken on a second thread while the text is checked.
  bool may_hold_secrets = false;
  bool plain = false;
  auto look = [&] {
    const bool escapes = body.find('\\') != std::string_view::npos;
    may_hold_secrets = !secrets.Empty() && (escapes || secrets.Within(body));
    plain = !escapes && base::JsonTextAscii(body);
  };
  std::optional<JsonText> checked;
  auto check = [&] { checked.emplace(body); };
  if (body.size() >= kLookBesideFrom) {
    base::RunBoth(check, look);
  } else {
    check();
  }
  JsonText& text = *checked;
  if (!text.Valid()) return Unreadable(body, text.TooDeep());
  if (text.KindAt(text.Root()) != JsonText::Kind::Object) return NotUnderstood();
  if (body.size() < kLookBesideFrom) look();
  Answer answer(std::move(text), shape);
  answer.strings_may_hold_secrets_ = may_hold_secrets;
  answer.strings_plain_ = plain;
  if (shape == AnswerShape::Object) return answer;
  const JsonText& doc = answer.text_;
  answer.lists_ = doc.SortedMembers(doc.Root());
  std::string scratch;
  // A member whose name says it holds keys is no list to show, whatever it holds.
  std::erase_if(answer.lists_, [&](const JsonText::Member& list) {
    return base::IsKeyMember(doc.Decode(list.key, scratch));
  });
  for (const auto& list : answer.lists_) {
    if (doc.KindAt(list.value) == JsonText::Kind::Array) continue;
    // The key is the service's text: shown masked, with its control characters escaped.
    std::string key = secrets.Mask(doc.Decode(list.key, scratch));
    return base::Error::New(i18n::T("{{.Resource}} is of a type I don't know how to handle.",
                                    {{"Resource", base::EscapeControls(key, true)}}));
  }
  return answer;
}

}  // namespace vpn
