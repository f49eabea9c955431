#include "answer/fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "answer/table.h"
#include "common/test_support.h"
#include "terminal/redirect.h"
#include "terminal/scoped_env.h"
#include "terminal/ui.h"
#include "terminal/width.h"

namespace answer {
namespace {

using terminal_test::CaptureStdout;
using terminal_test::ScopedColor;

std::string WithoutBlanks(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c != ' ' && c != '\n') out += c;
  }
  return out;
}

std::string WithoutBold(std::string text) {
  for (const std::string_view code : {"\x1B[1m", "\x1B[0m"}) {
    for (size_t at; (at = text.find(code)) != std::string::npos;) text.erase(at, code.size());
  }
  return text;
}

struct WrapCase {
  const char* cell;  // escaped, as the table holds it
  int width;
  std::vector<std::string> lines;
};

TEST(WrapCellTest, BreaksAtBlanksThenBetweenPiecesNeverInsideOne) {
  const WrapCase cases[] = {
      {"", 5, {""}},
      {"abc", 5, {"abc"}},
      {"hello world", 11, {"hello world"}},
      {"hello world", 10, {"hello", "world"}},
      {"a b c d", 3, {"a b", "c d"}},
      {"a   b", 3, {"a", "b"}},
      // Blanks that fit stay; where the line breaks they are left out.
      {"  ab", 4, {"  ab"}},
      {"  ab", 3, {"ab"}},
      {"ab  ", 4, {"ab  "}},
      {"ab  ", 3, {"ab"}},
      // A word wider than the column goes on lines of its own, cut between characters.
      {"abcdefgh", 3, {"abc", "def", "gh"}},
      {"ab cdefgh", 3, {"ab", "cde", "fgh"}},
      {"x https://example.test/a/b", 8, {"x", "https://", "example.", "test/a/b"}},
      // Escapes are single pieces: never cut.
      {"ab\\x1bcd", 4, {"ab", "\\x1b", "cd"}},
      {"ab\\x1bcd", 6, {"ab\\x1b", "cd"}},
      {"\\u202e\\u202e", 6, {"\\u202e", "\\u202e"}},
      {"\\u202e\\u202e", 11, {"\\u202e", "\\u202e"}},
      {"a\\U000e0001", 10, {"a", "\\U000e0001"}},
      {"ab\\ncd", 3, {"ab", "\\nc", "d"}},
      {"tab\\there", 5, {"tab\\t", "here"}},
      // A piece wider than the column takes a line of its own.
      {"\\x1b", 2, {"\\x1b"}},
      // Wide characters take two columns and are never split.
      {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 4, {"\xE6\x97\xA5\xE6\x9C\xAC", "\xE8\xAA\x9E"}},
      {"a\xE6\x97\xA5\xE6\x9C\xAC", 2, {"a", "\xE6\x97\xA5", "\xE6\x9C\xAC"}},
      {"a\xE6\x97\xA5\xE6\x9C\xAC", 3, {"a\xE6\x97\xA5", "\xE6\x9C\xAC"}},
      {"\xE6\x97\xA5 \xE6\x9C\xAC", 4, {"\xE6\x97\xA5", "\xE6\x9C\xAC"}},
      // A combining mark stays with the character before it.
      {"e\xCC\x81"
       "e\xCC\x81",
       1,
       {"e\xCC\x81", "e\xCC\x81"}},
  };
  terminal::InitWidth("", "", "");
  for (const auto& [cell, width, want] : cases) {
    const std::vector<std::string_view> lines = WrapCell(cell, width);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.end()), want) << cell << " in " << width;
    // The same characters, in lines that fit but for a piece wider than the column.
    std::string joined;
    for (std::string_view line : lines) {
      joined += line;
      if (terminal::DisplayWidth(line) > width) {
        EXPECT_EQ(WidestPiece(line), terminal::DisplayWidth(line));
      }
    }
    EXPECT_EQ(WithoutBlanks(joined), WithoutBlanks(cell)) << cell;
  }
}

TEST(WrapCellTest, TheWidestPieceOrWordIsTheLeastWidthOfAColumn) {
  struct Case {
    const char* cell;
    int piece;
    int word;
  };
  const Case cases[] = {
      {"", 0, 0},
      {"abc de", 1, 3},
      {"a\xE6\x97\xA5 b", 2, 3},
      {"a\\x1bb", 4, 6},
      {"\\u009b", 6, 6},
      {"x \\U000e0001", 10, 10},
      {"e\xCC\x81 ab", 1, 2},
      // A backslash that starts no escape is a character of its own.
      {"a\\qb\\", 1, 5},
      {"\\x1", 1, 3},
  };
  for (const auto& [cell, piece, word] : cases) {
    EXPECT_EQ(WidestPiece(cell), piece) << cell;
    EXPECT_EQ(WidestWord(cell), word) << cell;
  }
}

struct FitCase {
  std::vector<int> natural;
  std::vector<int> least;
  int total;
  std::vector<int> want;
};

TEST(FitWidthsTest, TheWidestColumnsAreNarrowedFirst) {
  const FitCase cases[] = {
      // Fits as it is, to the column: nothing to do.
      {{3, 4}, {1, 1}, 11, {}},
      // Even the least widths do not fit: left as it is.
      {{10, 10}, {3, 3}, 9, {}},
      {{2, 20, 10}, {1, 1, 1}, 24, {2, 8, 8}},
      // A column left over goes to the first narrowed column.
      {{2, 20, 10}, {1, 1, 1}, 25, {2, 9, 8}},
      {{2, 20, 10}, {1, 1, 1}, 20, {2, 6, 6}},
      // No column goes below its widest piece.
      {{20, 20}, {10, 1}, 20, {10, 6}},
      {{20, 20}, {10, 1}, 15, {10, 1}},
      {{0, 30}, {0, 1}, 12, {0, 8}},
  };
  for (const auto& [natural, least, total, want] : cases) {
    const std::vector<int> widths = FitWidths(natural, least, total);
    EXPECT_EQ(widths, want) << total;
    if (widths.empty()) continue;
    int line = 0;
    for (size_t i = 0; i < widths.size(); ++i) {
      line += widths[i] + 2;
      EXPECT_GE(widths[i], least[i]);
      EXPECT_LE(widths[i], natural[i]);
    }
    EXPECT_LE(line, total);
  }
}

class FittedTableTest : public testing::Test {
 protected:
  FittedTableTest() { terminal::InitWidth("", "", ""); }
  ScopedColor color_{false};

  static std::string Printed(const std::vector<std::string>& fields,
                             const std::vector<std::vector<std::string>>& rows, int width,
                             bool blank_after = true, bool is_block = false) {
    Table table(fields);
    table.fit_width = width;
    table.blank_after = blank_after;
    table.is_block = is_block;
    CaptureStdout cout;
    EXPECT_FALSE(table.Print(terminal::StdUI(), [&](const Table::RowSink& sink) {
      for (std::vector<std::string> row : rows) sink(row);
    }));
    return cout.Text();
  }
};

TEST_F(FittedTableTest, CellsWrapInsideTheirColumnsAndHeadersToo) {
  EXPECT_EQ(Printed({"name", "description"}, {{"gw1", "a long description here"}, {"gw2", "short"}}, 20),
            "\n"
            "\x1B[1mName  Description   \x1B[0m\n"
            "gw1   a long        \n"
            "      description   \n"
            "      here          \n"
            "gw2   short         \n"
            "\n");
  EXPECT_EQ(Printed({"encryption_algorithm", "pfs"}, {{"aes-256", "group14"}}, 23),
            "\n"
            "\x1B[1mEncryption    Pfs      \x1B[0m\n"
            "\x1B[1malgorithm              \x1B[0m\n"
            "aes-256       group14  \n"
            "\n");
}

TEST_F(FittedTableTest, ATableThatFitsOrCannotIsPrintedAsItIs) {
  const std::vector<std::string> fields = {"name", "description"};
  const std::vector<std::vector<std::string>> rows = {{"gw1", "a long description here"}};
  const std::string as_it_is = Printed(fields, rows, 0);
  EXPECT_EQ(Printed(fields, rows, 31), as_it_is);   // exactly as wide
  EXPECT_EQ(Printed(fields, rows, 500), as_it_is);  // wider
  EXPECT_EQ(Printed(fields, rows, 5), as_it_is);    // less than one character a column
  EXPECT_EQ(Printed(fields, {}, 10), "No resource were found.\n\n");
  EXPECT_NE(Printed(fields, rows, 30), as_it_is);
}

TEST_F(FittedTableTest, BlocksLeaveOutTheirClosingLine) {
  EXPECT_EQ(Printed({"field", "value"}, {{"name", "gw1"}}, 0, false),
            "\n\x1B[1mField  Value  \x1B[0m\nname   gw1    \n");
  EXPECT_EQ(Printed({"field", "value"}, {{"name", "a b c d e"}}, 16, false),
            "\n\x1B[1mField  Value    \x1B[0m\nname   a b c d  \n       e        \n");
}

TEST_F(FittedTableTest, RowsWhoseWordsTheColumnsCannotHoldAreBlocks) {
  const std::vector<std::string> fields = {"name", "description", "peer_id"};
  const std::vector<std::vector<std::string>> rows = {{"hq", "head office", "203.0.113.9"},
                                                      {"branch", "x", "198.51.100.7"}};
  // The headings may wrap inside a word, the cells not.
  EXPECT_EQ(Printed(fields, rows, 30),
            "\n"
            "\x1B[1mName    Descri  Peer id       \x1B[0m\n"
            "\x1B[1m        ption                 \x1B[0m\n"
            "hq      head    203.0.113.9   \n"
            "        office                \n"
            "branch  x       198.51.100.7  \n"
            "\n");
  // Narrower, each row is a block; a value with a word wider than the Value
  // column goes below its name, whole.
  EXPECT_EQ(Printed(fields, rows, 26),
            "\n"
            "\x1B[1mField        Value        \x1B[0m\n"
            "Name         hq           \n"
            "Description  head office  \n"
            "Peer id      203.0.113.9  \n"
            "\n"
            "\x1B[1mField        Value        \x1B[0m\n"
            "Name         branch       \n"
            "Description  x            \n"
            "Peer id                   \n"
            "  198.51.100.7            \n"
            "\n");
  EXPECT_EQ(Printed(fields, rows, 20, false),
            "\n"
            "\x1B[1mField        Value  \x1B[0m\n"
            "Name         hq     \n"
            "Description         \n"
            "  head office       \n"
            "Peer id             \n"
            "  203.0.113.9       \n"
            "\n"
            "\x1B[1mField        Value  \x1B[0m\n"
            "Name                \n"
            "  branch            \n"
            "Description  x      \n"
            "Peer id             \n"
            "  198.51.100.7      \n");
  // Too narrow for the names beside a column of values: as it is.
  EXPECT_EQ(Printed(fields, rows, 15), Printed(fields, rows, 0));
}

TEST_F(FittedTableTest, AFieldValueTableIsOneBlock) {
  const std::vector<std::string> fields = {"field", "value"};
  const std::string id = "6f3f9ddc-148c-49ed-be9e-c63c8c0bd21c";
  const std::vector<std::vector<std::string>> rows = {{"id", id}, {"name", "hq"}, {"dpd", "hold 30 120"}};
  EXPECT_EQ(Printed(fields, rows, 40, true, true),
            "\n"
            "\x1B[1mField  Value                            \x1B[0m\n"
            "id                                      \n"
            "  6f3f9ddc-148c-49ed-be9e-c63c8c0bd21c  \n"
            "name   hq                               \n"
            "dpd    hold 30 120                      \n"
            "\n");
  // A word wider than the whole line is the one cut.
  EXPECT_EQ(Printed(fields, rows, 20, true, true),
            "\n"
            "\x1B[1mField  Value        \x1B[0m\n"
            "id                  \n"
            "6f3f9ddc-148c-49ed-b\n"
            "e9e-c63c8c0bd21c    \n"
            "name   hq           \n"
            "dpd    hold 30 120  \n"
            "\n");
}

TEST_F(FittedTableTest, EveryLineFitsAndKeepsTheCharactersOfTheTable) {
  const std::vector<std::string> fields = {"name", "description", "customer_subnets", "peer_id"};
  const std::vector<std::vector<std::string>> rows = {
      {"hq",
       "Head office \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE8\xAA\xAC\xE6\x98\x8E over IPsec",
       "[10.0.0.0/24 10.0.1.0/24]", "203.0.113.9"},
      {"evil\x1B[2J", "right\xE2\x80\xAEto left and a\ttab", "[]", "e\xCC\x81t\xC3\xA9"},
      {"", "", "", ""},
  };
  const std::string as_it_is = Printed(fields, rows, 0);
  for (int width : {60, 40, 30, 24, 20}) {
    const std::string fitted = Printed(fields, rows, width);
    // The same characters in other lines, so in another order; the header's
    // bold goes around each of its lines. Blocks name the fields of each row
    // under a header of their own.
    std::string fitted_characters = WithoutBlanks(WithoutBold(fitted));
    std::string characters = WithoutBlanks(WithoutBold(as_it_is));
    if (fitted.find("Field") != std::string::npos) {
      const std::string head = WithoutBlanks(WithoutBold(as_it_is.substr(0, as_it_is.find('\n', 1))));
      for (size_t row = 0; row < rows.size(); ++row) characters += "FieldValue";
      for (size_t row = 1; row < rows.size(); ++row) characters += head;
    }
    std::sort(fitted_characters.begin(), fitted_characters.end());
    std::sort(characters.begin(), characters.end());
    EXPECT_EQ(fitted_characters, characters) << width;
    EXPECT_NE(fitted, as_it_is);
    size_t from = 0;
    for (size_t to; (to = fitted.find('\n', from)) != std::string::npos; from = to + 1) {
      std::string line = fitted.substr(from, to - from);
      if (line.starts_with("\x1B[1m")) line = line.substr(4, line.size() - 8);
      EXPECT_LE(terminal::DisplayWidth(line), width) << line;
    }
  }
}

}  // namespace
}  // namespace answer
