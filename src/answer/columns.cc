#include "answer/columns.h"

#include <algorithm>
#include <cctype>

#include "answer/key_members.h"
#include "answer/table.h"
#include "base/format.h"
#include "base/strings.h"

namespace answer {
namespace {

bool SameLetters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// How the service spells its members: "admin_state", "mtu", "ikepolicy_id".
bool MemberSpelling(std::string_view name) {
  if (name.empty() || name[0] < 'a' || name[0] > 'z') return false;
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; });
}

}  // namespace

base::Expected<ChosenColumns> ChooseColumns(std::string_view text, const Layout& layout,
                                            std::string_view variable, std::string_view what) {
  const std::string name_of = std::string(variable);
  // Each named column: a column of the layout, or an index into `members`.
  struct Named {
    const Column* column = nullptr;
    size_t member = 0;
  };
  std::vector<Named> named;
  ChosenColumns chosen;
  for (const std::string_view piece : base::SplitViews(text, ',')) {
    const std::string name = base::TrimSpace(piece);
    if (name.empty()) {
      return base::Error::New(base::Sprintf("Error: %s holds an empty column name: %q", {name_of, text}));
    }
    const auto column = std::find_if(layout.columns.begin(), layout.columns.end(), [&](const Column& c) {
      return SameLetters(name, ColumnHeading(c.name)) || SameLetters(name, c.name);
    });
    if (column != layout.columns.end()) {
      named.push_back({&*column, 0});
      continue;
    }
    if (IsKeyMember(name)) {
      return base::Error::New(base::Sprintf(
          "Error: %s names %q, a member that may hold a pre-shared key: it is never shown", {name_of, name}));
    }
    if (!MemberSpelling(name)) {
      std::string headings;
      for (const Column& c : layout.columns) {
        if (!headings.empty()) headings += ", ";
        headings += ColumnHeading(c.name);
      }
      return base::Error::New(base::Sprintf(
          "Error: %s names no column of %s: %q (the columns: %s; or any other member by its name as the "
          "service spells it, in lower case)",
          {name_of, std::string(what), name, headings}));
    }
    named.push_back({nullptr, chosen.members_.size()});
    chosen.members_.push_back(name);
  }
  // members_ is whole: its names stay where they are from here on.
  for (const Named& n : named) {
    chosen.columns_.push_back(n.column ? *n.column : Column{chosen.members_[n.member]});
  }
  for (const std::string_view key : layout.hidden) {
    const bool shown = std::any_of(chosen.columns_.begin(), chosen.columns_.end(),
                                   [&](const Column& c) { return c.name == key; });
    if (!shown) chosen.hidden_.push_back(key);
  }
  return chosen;
}

}  // namespace answer
