/*
 * Checks how PrintableTable lays out rows. Each column is padded to its widest cell, counted in
 * characters with colour sequences ignored, and then followed by three spaces. The last column and
 * any cells beyond the header get only the three spaces. Print writes just the rows added since
 * its last call.
 */
#include "hostkit/host_table.h"

#include <gtest/gtest.h>

#include <sstream>

#include "terminal/color.h"
#include "terminal/scoped_env.h"

namespace hostkit {
namespace {

using terminal_test::ScopedColor;

class PrintableTableTest : public testing::Test {
 protected:
  ScopedColor color_{false};
  std::ostringstream out_;
};

TEST_F(PrintableTableTest, ColumnsThreeSpacesApart) {
  PrintableTable table(out_, {"a", "bb"});
  table.Add({"x", "y"});
  table.Print();
  EXPECT_EQ(out_.str(), "a   bb   \nx   y   \n");
}

TEST_F(PrintableTableTest, LastColumnNotPaddedAndCharactersCounted) {
  PrintableTable table(out_, {"id", "name", "note"});
  table.Add({"\xE4\xB8\xAD\xE6\x96\x87", "n", "long note"});  // two ideographs count two
  table.Add({"abc", "longer", "x"});
  table.Add({"1"});  // a short row prints its own cells only
  table.Print();
  // The first column is as wide as abc, so id gets one pad space plus three, and the one-cell row
  // gets two pad spaces plus three.
  EXPECT_EQ(out_.str(),
            "id    name     note   \n"
            "\xE4\xB8\xAD\xE6\x96\x87    n        long note   \n"
            "abc   longer   x   \n"
            "1     \n");
}

TEST_F(PrintableTableTest, ColourSequencesDoNotCount) {
  ScopedColor on(true);
  PrintableTable table(out_, {"name", "x"});
  table.Add({terminal::CommandColor("hello"), "1"});
  table.Add({"ab", "2"});
  table.Print();
  // Width ignores the escape sequences, so hello counts five: the header name gets one pad space
  // and ab three, each before the usual three.
  EXPECT_EQ(terminal::Decolorize(out_.str()), "name    x   \nhello   1   \nab      2   \n");
  EXPECT_EQ(out_.str(),
            "\x1B[1;38mname\x1B[0m    \x1B[1;38mx\x1B[0m   \n"
            "\x1B[1;36m\x1B[1;33mhello\x1B[0m\x1B[0m   1   \n"
            "\x1B[1;36mab\x1B[0m      2   \n");
}

TEST_F(PrintableTableTest, LaterPrintsWriteNewRowsOnly) {
  PrintableTable table(out_, {"a", "b"});
  table.Print();
  EXPECT_EQ(out_.str(), "a   b   \n");
  table.Print();
  EXPECT_EQ(out_.str(), "a   b   \n");
  table.Add({"x", "1"});
  table.Print();
  table.Add({"wide", "2"});
  table.Print();
  EXPECT_EQ(out_.str(), "a   b   \nx   1   \nwide   2   \n");
}

TEST_F(PrintableTableTest, ExtraCellsAreWrittenUnaligned) {
  PrintableTable table(out_, {"a"});
  table.Add({"x", "yy", "z"});
  table.Add({"long", "w"});
  table.Print();
  // With a single header column, that column is the last one and is never padded, so long and x
  // both get just three spaces.
  EXPECT_EQ(out_.str(), "a   \nx   yy   z   \nlong   w   \n");
}

}  // namespace
}  // namespace hostkit
