// The table reader (libcsv), loaded as the converter loads it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "backends/api/table_reader.h"
#include "support/test_support.h"

namespace talvorin {
namespace {

using namespace std::string_literals;
using testing::ElementsAre;
using Rows = std::vector<std::vector<std::string>>;

// Members are set up in the order declared: reader is taken from registry, so registry has to come
// first. Tests share no state, as googletest builds a new fixture for each.
class CsvReaderTest : public testing::Test {
 protected:
  // Overwrites the same file on every call. The default limit is far above the row counts of the
  // parse cases, so those keep all their rows.
  backends::Table read(const std::string& content, std::size_t keep = 1000) {
    return reader->read(dir.write("t.csv", content), keep);
  }
  std::shared_ptr<BackendRegistry> registry = test::registry_with({"table-reader"});
  backends::TableReader* reader = registry->get<backends::TableReader>();
  test::TempDir dir;
};

struct ParseCase {
  const char* name;
  std::string csv;
  std::vector<std::string> columns;
  Rows rows;
};
void PrintTo(const ParseCase& c, std::ostream* out) { *out << c.name; }

class CsvParseTest : public CsvReaderTest, public testing::WithParamInterface<ParseCase> {};

TEST_P(CsvParseTest, ReadsColumnsAndRows) {
  const auto& c = GetParam();
  // Stops here when the registry has no table reader, before read() would call through a null
  // pointer.
  ASSERT_NE(reader, nullptr);
  const backends::Table table = read(c.csv);
  EXPECT_EQ(table.columns, c.columns);
  EXPECT_EQ(table.rows, c.rows);
  EXPECT_EQ(table.row_count, c.rows.size());
}

// Two rules meet in these cases. A line of nothing but white space is no row, yet ",," is one,
// with three empty fields. The longest kept row sets the width: five fields under three names add
// two unnamed columns, and the row "1" is filled up to five. Values stay text, so "007" and "1.50"
// keep their zeros.
INSTANTIATE_TEST_SUITE_P(
    Cases, CsvParseTest,
    testing::Values(
        ParseCase{"QuotedCommasQuotesAndLineBreaks", "name,note\n\"Smith, John\",\"say \"\"hi\"\"\"\nx,\"two\r\nlines\"\n",
                  {"name", "note"}, {{"Smith, John", "say \"hi\""}, {"x", "two\r\nlines"}}},
        ParseCase{"BlankLinesLeftOut", "\n\na,b\r\n\r\n1,2\n   \n\t\n3,4\n\n", {"a", "b"}, {{"1", "2"}, {"3", "4"}}},
        ParseCase{"EmptyFieldsAreEmptyText", "a,b,c\n,,\n1,,3\n", {"a", "b", "c"}, {{"", "", ""}, {"1", "", "3"}}},
        ParseCase{"ValuesAsWritten", "n,t\n1.50,NA\n007,true\n", {"n", "t"}, {{"1.50", "NA"}, {"007", "true"}}},
        ParseCase{"ByteOrderMarkDropped", "\xEF\xBB\xBFid,v\n1,\xC3\xA9\n", {"id", "v"}, {{"1", "\xC3\xA9"}}},
        ParseCase{"ShortRowsPaddedLongRowsAddColumns", "a,b,c\n1\n1,2,3,4,5\n", {"a", "b", "c", "", ""},
                  {{"1", "", "", "", ""}, {"1", "2", "3", "4", "5"}}},
        ParseCase{"EmptyAndRepeatedNamesKept", "a,,a\n1,2,3\n", {"a", "", "a"}, {{"1", "2", "3"}}},
        ParseCase{"NoLineEndAtTheEnd", "a\n1", {"a"}, {{"1"}}},
        ParseCase{"EmptyFile", "", {}, {}}));

TEST_F(CsvReaderTest, KeepsTheRowsAskedForAndCountsTheRest) {
  std::string csv = "n,square\n";
  for (int i = 1; i <= 750; ++i) csv += std::to_string(i) + "," + std::to_string(i * i) + "\n";
  // The heading is not counted, so 500 kept rows end at n = 500 with the square 250000, while
  // row_count still covers all 750.
  const backends::Table table = read(csv, 500);
  EXPECT_EQ(table.row_count, 750u);
  ASSERT_EQ(table.rows.size(), 500u);
  EXPECT_THAT(table.rows.back(), ElementsAre("500", "250000"));
  // A row past the kept ones widens nothing.
  EXPECT_EQ(read(csv + "1,2,3\n", 10).columns.size(), 2u);
}

TEST_F(CsvReaderTest, InvalidUtf8AnywhereFailsTheRead) {
  std::string csv = "a,b\n";
  // Puts 12000 bytes of valid rows before the bad one, far beyond the five rows kept: the check
  // has to go on after the reader stops keeping rows.
  for (int i = 0; i < 3000; ++i) csv += "x,y\n";
  EXPECT_THROW(read(csv + "caf\xE9,1\n", 5), std::runtime_error);
  // 0xC3 needs a second byte of its sequence, but the line ends instead.
  EXPECT_THROW(read("a\xC3\n"), std::runtime_error);  // cut short
}

TEST_F(CsvReaderTest, AnUnreadableFileGivesItsPath) {
  try {
    // Calls the reader directly, because read() would create the file first.
    reader->read(dir / "missing.csv", 10);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "No such file or directory: '" + dir / "missing.csv" + "'");
  }
}

}  // namespace
}  // namespace talvorin
