/*
 * Turns the record options of a create or update command into the JSON text sent to the service,
 * guided by a tree of Member rules. RecordWriter walks the tree, leaving out members whose text is
 * empty. It stops at the first text that is not valid UTF-8 and records where that text came from,
 * and RecordBody turns this into the error. SendsKey and TakesOption walk the same tree to ask
 * whether the pre-shared key, or a given option, would be sent. SplitSubnets, NormaliseAdminState,
 * PercentEncode and NameQuery shape single values and the name query.
 */
#include "vpn/resources.h"

#include <utility>

#include "base/strings.h"

namespace vpn {
namespace {

// `text` as a JSON string, written as the JSON library writes it: quotes,
// backslashes and C0 controls escaped, everything else as it is.
void AppendString(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    // Bytes that need no escape, including every byte of a multibyte UTF-8 character, are copied
    // as they are.
    if (!base::AppendJsonEscape(out, static_cast<unsigned char>(c))) out += c;
  }
  out += '"';
}

class RecordWriter {
 public:
  RecordWriter(const RecordOptions& options, RecordForm form, std::string_view name)
      : options_(options), form_(form), name_(name) {}

  // Writes the object of `members` to `out_`; false, with `bad_` set, at the
  // first text that is no UTF-8.
  bool Object(std::span<const Member> members) {
    out_ += '{';
    // Each call of Object has its own `first`, so a nested object starts its commas afresh.
    bool first = true;
    for (const Member& member : members) {
      // On failure `out_` is left partly written; RecordBody discards it and keeps only the error.
      if (!MemberValue(member, first)) return false;
    }
    out_ += '}';
    return true;
  }

  std::string& Text() { return out_; }
  const std::string& Bad() const { return bad_; }

 private:
  // Puts a comma before every key except the first key of its object.
  void Key(std::string_view key, bool& first) {
    if (!first) out_ += ',';
    first = false;
    AppendString(out_, key);
    out_ += ':';
  }

  // The option's text, or false when it is no UTF-8.
  bool Checked(Option option) {
    if (options_.ValidUtf8(option)) return true;
    bad_ = options_.Source(option);
    return false;
  }

  bool MemberValue(const Member& member, bool& first) {
    switch (member.rule) {
      case MemberRule::Name:
        // A create record is named by the positional NAME, which is always written; an update
        // takes the name option, which is left out when empty.
        if (form_ == RecordForm::Create) {
          if (!base::ValidUtf8(name_)) {
            // Gives the error "NAME is not valid UTF-8".
            bad_ = "NAME";
            return false;
          }
          Key(member.key, first);
          AppendString(out_, name_);
          return true;
        }
        return TextValue(member.key, Option::Name, first);
      case MemberRule::Text:
        return TextValue(member.key, member.option, first);
      case MemberRule::AdminState: {
        if (!Checked(member.option)) return false;
        const std::string& text = options_.Text(member.option);
        if (text.empty()) return true;
        Key(member.key, first);
        // For example "up" or "true" is written as "UP"; any other text is passed on as given.
        AppendString(out_, NormaliseAdminState(text));
        return true;
      }
      case MemberRule::Subnets: {
        if (!Checked(member.option)) return false;
        const std::vector<std::string> subnets = SplitSubnets(options_.Text(member.option));
        // A blank list or "[]" leaves the member out; empty pieces, as in "a,,b", are still
        // written as "".
        if (subnets.empty()) return true;
        Key(member.key, first);
        out_ += '[';
        for (size_t i = 0; i < subnets.size(); ++i) {
          if (i > 0) out_ += ',';
          AppendString(out_, subnets[i]);
        }
        out_ += ']';
        return true;
      }
      case MemberRule::Nested:
        // The key of a nested object is always written, so a nested object with no given options
        // is sent as {}.
        Key(member.key, first);
        return Object(member.nested);
    }
    return true;
  }

  bool TextValue(std::string_view key, Option option, bool& first) {
    if (!Checked(option)) return false;
    const std::string& text = options_.Text(option);
    if (text.empty()) return true;
    Key(key, first);
    AppendString(out_, text);
    return true;
  }

  const RecordOptions& options_;
  const RecordForm form_;
  const std::string_view name_;
  std::string out_;
  std::string bad_;
};

}  // namespace

bool SendsKey(std::span<const Member> members) {
  for (const Member& member : members) {
    if (member.rule == MemberRule::Nested) {
      if (SendsKey(member.nested)) return true;
    } else if (member.rule != MemberRule::Name && member.option == Option::Key) {
      return true;
    }
  }
  return false;
}

bool TakesOption(std::span<const Member> members, Option option, RecordForm form) {
  for (const Member& member : members) {
    if (member.rule == MemberRule::Nested) {
      if (TakesOption(member.nested, option, form)) return true;
    } else if (member.rule == MemberRule::Name) {
      // A Name member takes only the name option, and only in an update.
      if (option == Option::Name && form == RecordForm::Update) return true;
    } else if (member.option == option) {
      return true;
    }
  }
  return false;
}

base::Expected<std::string> RecordBody(std::span<const Member> members, const RecordOptions& options,
                                       RecordForm form, std::string_view name) {
  RecordWriter writer(options, form, name);
  // For example, "-d is not valid UTF-8" or "CF_VPN_PSK is not valid UTF-8".
  if (!writer.Object(members)) return base::Error::New(writer.Bad() + " is not valid UTF-8");
  return std::move(writer.Text());
}

std::vector<std::string> SplitSubnets(std::string_view option) {
  // A list is written by hand or as JSON: what stands around it and around
  // each of its pieces is no part of a subnet.
  constexpr std::string_view kAroundList = " \t\r\n[]\"";
  constexpr std::string_view kAroundPiece = " \t\r\n\"";
  auto trim = [](std::string_view text, std::string_view around) {
    const size_t begin = text.find_first_not_of(around);
    if (begin == std::string_view::npos) return std::string_view();
    return text.substr(begin, text.find_last_not_of(around) - begin + 1);
  };
  const std::string_view list = trim(option, kAroundList);
  if (list.empty()) return {};
  std::vector<std::string> subnets;
  for (std::string_view piece : base::SplitViews(list, ',')) subnets.emplace_back(trim(piece, kAroundPiece));
  return subnets;
}

std::string NormaliseAdminState(std::string_view option) {
  if (option == "up" || option == "true") return "UP";
  if (option == "down" || option == "false") return "DOWN";
  // Matching is exact, so "Up" or "TRUE" is passed on unchanged.
  return std::string(option);
}

std::string PercentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    bool unreserved = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
                      b == '-' || b == '.' || b == '_' || b == '~';
    if (unreserved) {
      out += c;
    } else {
      out += '%';
      // The high nibble comes first, so a space becomes "%20" and the byte 0xC3 becomes "%C3".
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

// For example, "my vpn" gives "?name=my%20vpn".
std::string NameQuery(std::string_view name) { return "?name=" + PercentEncode(name); }

}  // namespace vpn
