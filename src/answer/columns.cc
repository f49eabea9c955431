/*
 * Checks the columns a user names against a kind's layout and, for columns that matched nothing,
 * suggests nearby member names from an answer. ChooseColumns splits the text at commas and takes
 * each name as a layout column (by heading or member name, in any case) or as a lower-case member
 * spelling that is not key-like. It builds ChosenColumns, whose columns point into the layout or
 * into its own members_. NearestMembers walks the answer's objects and, for each column not held,
 * keeps the closest acceptable key within two edits.
 */
#include "answer/columns.h"

#include <algorithm>
#include <cctype>

#include "answer/json_text.h"
#include "answer/key_members.h"
#include "answer/table.h"
#include "base/format.h"
#include "base/strings.h"

namespace answer {
namespace {

// Sizes must match first, then bytes compare after tolower on unsigned char: "Peer ID" equals
// "peer id", but "PeerID" does not.
bool SameLetters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// How the service spells its members: "admin_state", "mtu", "ikepolicy_id".
bool MemberSpelling(std::string_view name) {
  // The first character must be a lower-case letter, so "", "_id" and "9a" are all refused.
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
  // Holds indexes, not views, into members_: that vector still grows in the loop, and a
  // reallocation would leave views into it dangling.
  std::vector<Named> named;
  ChosenColumns chosen;
  for (const std::string_view piece : base::SplitViews(text, ',')) {
    const std::string name = base::TrimSpace(piece);
    if (name.empty()) {
      return base::Error::New(base::Sprintf("Error: %s holds an empty column name: %q", {name_of, text}));
    }
    // The first column whose heading or member name matches wins, so a layout name is accepted
    // before the key-member check below.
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
  // A hidden key stays hidden unless a chosen column has exactly that name (case-sensitive).
  for (const std::string_view key : layout.hidden) {
    const bool shown = std::any_of(chosen.columns_.begin(), chosen.columns_.end(),
                                   [&](const Column& c) { return c.name == key; });
    if (!shown) chosen.hidden_.push_back(key);
  }
  return chosen;
}

std::vector<std::string> NearestMembers(const Answer& answer, const Layout& layout,
                                        const std::vector<bool>& held, const base::Secrets& secrets) {
  constexpr size_t kMostEdits = 2;
  const size_t columns = std::min(held.size(), layout.columns.size());
  std::vector<std::string> nearest(columns);
  // Starts at kMostEdits + 1 (3), so only a distance of at most 2 sets a suggestion; otherwise the
  // entry stays "".
  std::vector<size_t> least(columns, kMostEdits + 1);
  // When every column is held (or there are none), the answer is not read at all.
  if (std::find(held.begin(), held.begin() + static_cast<std::ptrdiff_t>(columns), false) ==
      held.begin() + static_cast<std::ptrdiff_t>(columns)) {
    return nearest;
  }
  const JsonText& doc = answer.Text();
  std::string scratch;
  // The rows of a list mostly spell their keys alike, in one order: a key
  // the last object had at its place is not measured again. Only short keys
  // are kept: what they take stays small whatever the answer holds.
  constexpr size_t kKnownKeys = 64;
  constexpr size_t kLongestKnownKey = 256;
  std::vector<std::string> known;
  const auto object_keys = [&](size_t object) {
    size_t index = 0;
    for (size_t key = doc.First(object); key != JsonText::kNpos; ++index) {
      const size_t value = doc.ValueOf(key);
      const std::string_view name = doc.Decode(key, scratch);
      // A key equal to the one the previous object had at this index was already measured. With
      // rows {"id","name"}, only the first row's keys are measured.
      if (index < known.size() && known[index] == name) {
        key = doc.Next(doc.End(value));
        continue;
      }
      // The cache is bounded to 64 keys of at most 256 bytes each, whatever the answer holds.
      if (index < kKnownKeys && name.size() <= kLongestKnownKey) {
        if (index >= known.size()) known.resize(index + 1);
        known[index] = name;
      }
      // Key-like names and names holding a secret are never suggested, so a hint cannot show
      // either one.
      if (MemberSpelling(name) && !IsKeyMember(name) && !secrets.Within(name)) {
        for (size_t i = 0; i < columns; ++i) {
          if (held[i]) continue;
          const size_t distance = base::EditDistance(layout.columns[i].name, name, kMostEdits);
          // The strict comparison keeps the first member found at the least distance.
          if (distance < least[i]) {
            least[i] = distance;
            nearest[i] = name;
          }
        }
      }
      key = doc.Next(doc.End(value));
    }
  };
  if (answer.GetShape() == Shape::Object) {
    object_keys(answer.Root());
    return nearest;
  }
  for (const JsonText::Member& list : answer.Lists()) {
    for (size_t element = doc.First(list.value); element != JsonText::kNpos;
         element = doc.Next(doc.End(element))) {
      // Elements that are not objects are skipped here; CountRows is what reports them.
      if (doc.KindAt(element) == JsonText::Kind::Object) object_keys(element);
    }
  }
  return nearest;
}

}  // namespace answer
