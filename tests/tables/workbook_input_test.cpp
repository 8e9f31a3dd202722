// The workbook converter: both routes with the real back-ends on workbooks saved by
// LibreOffice Calc, read back from the PDFs it writes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "tables/table_input_fixture.h"

namespace talvorin::test {
namespace {

using testing::ElementsAreArray;
using testing::HasSubstr;
using testing::Not;

// ---- workbooks

TEST_F(TableInputTest, RenderedWorkbookShowsEverySheetUnderItsNameInOrder) {
  use(kRendered);
  for (const char* name : {"two-sheets.xlsx", "two-sheets.xls"}) {
    const std::string words = words_of(convert(test::fixture(std::string("tables/") + name)));
    // The text runs from the sheet's name through the header row into the first data row, so one
    // match pins the order of title, columns and cells.
    EXPECT_THAT(words, HasSubstr(" Sheet: Prices Item Price Count Bought At Stamp Paid Total Label Check Apple 1.5 "
                                 "421878 2024-01-15 13:45:30 2024-03-01 08:05:00 TRUE 632817 Apple! TRUE "));
    EXPECT_THAT(words, HasSubstr(" Sheet: Notes & more Note Weight Café über naïve 0.1 12345678901 ")) << name;
  }
}

TEST_F(TableInputTest, RenderedSheetShowsTwoHundredRowsAndCountsTheRest) {
  use(kRendered);
  const std::string words = words_of(convert(test::fixture("tables/long-sheet.xlsx")));
  // The sheet uses 260 rows and 200 are shown: the header and items 1 to 199. That leaves 60 for
  // the note, and the last value shown is 199 * 1.25 = 248.75.
  EXPECT_THAT(words, HasSubstr(" 199 Item 199 248.75 ... and 60 more rows "));
  EXPECT_THAT(words, Not(HasSubstr(" Item 200 ")));
}

TEST_F(TableInputTest, WorkbookAsTextShowsFiftyRowsWithoutNote) {
  use(kAsText);
  // Fifty rows here means the header and 49 items. The whole list of lines is compared, so a note
  // about the remaining rows would fail the test.
  Lines expected = {"Sheet: long-sheet", "Number | Name | Value"};
  for (int i = 1; i <= 49; ++i) {
    std::ostringstream value;
    // The stream drops trailing zeros, and its six significant digits are enough for the largest
    // value, 61.25.
    value << i * 1.25;  // 1.25, 2.5, 3.75, 5
    expected.push_back(std::to_string(i) + " | Item " + std::to_string(i) + " | " + value.str());
  }
  for (const char* name : {"long-sheet.xlsx", "long-sheet.xls"})
    EXPECT_THAT(lines_of(convert(test::fixture(std::string("tables/") + name))), ElementsAreArray(expected)) << name;
}

TEST_F(TableInputTest, AnEmptyRowOfTwoCellsStillPrintsItsSeparator) {
  use(kAsText);
  const Lines lines = lines_of(convert(test::fixture("tables/two-sheets.xlsx")));
  // If the title is missing, find returns the end and the list below is empty, so the comparison
  // fails without reading past the lines.
  const auto second_sheet = std::find(lines.begin(), lines.end(), "Sheet: Notes & more");
  // Cells are joined with a bar between blanks. Two empty cells therefore leave a lone "|", and "|
  // 12345678901" is a row whose first cell is empty.
  EXPECT_THAT(Lines(second_sheet, lines.end()),
              ElementsAreArray(Lines{"Sheet: Notes & more", "Note | Weight", "Café über naïve | 0.1", "|", "| 12345678901"}));
}

// ---- what every route shows as written

struct RouteCase {
  const char* name;
  std::vector<std::string> backends;
  std::string fixture;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RouteCase. Failures then show the route's name.
void PrintTo(const RouteCase& c, std::ostream* out) { *out << c.name; }

// No back-ends are loaded by the fixture itself; each test passes those of its parameter to use().
class EveryRouteTest : public TableInputTest, public testing::WithParamInterface<RouteCase> {};

TEST_P(EveryRouteTest, MarkupInACellPrintsAsItsCharacters) {
  const auto& c = GetParam();
  use(c.backends);
  // The cell holds these characters literally. A route that passed them on as markup would lose
  // the tags and print Pear in bold.
  EXPECT_THAT(words_of(convert(test::fixture("tables/" + c.fixture))), HasSubstr(" <b>Pear</b> & Co "));
}

// There is no name generator, so the tests are numbered 0 to 3 and the route names appear only as
// the printed parameter.
INSTANTIATE_TEST_SUITE_P(Routes, EveryRouteTest,
                         testing::Values(RouteCase{"XlsxRendered", kRendered, "two-sheets.xlsx"},
                                         RouteCase{"XlsxAsText", kAsText, "two-sheets.xlsx"},
                                         RouteCase{"XlsRendered", kRendered, "two-sheets.xls"},
                                         RouteCase{"XlsAsText", kAsText, "two-sheets.xls"}));

TEST_F(TableInputTest, WithoutWorkbookReaderTheMessageNamesItEvenWithEverythingElse) {
  // Built by hand because use() takes a list of what to load, while this case needs everything
  // except one back-end.
  registry = test::full_registry();
  registry->replace("workbook-reader", nullptr);
  converter = std::make_unique<PDFConverter>(registry);
  EXPECT_EQ(failure_of(test::fixture("tables/two-sheets.xlsx")),
            "libfreexl1 is required for Excel conversion. Install with: apt-get install libfreexl1");
  EXPECT_TRUE(out.files().empty());
}

TEST_F(TableInputTest, WorkbookWithoutRendererOrLayoutAsksForThem) {
  // The reader is loaded here, yet the expected message lists its library along with the ones for
  // drawing.
  use({"workbook-reader"});
  EXPECT_EQ(failure_of(test::fixture("tables/two-sheets.xls")),
            "libfreexl1 and chromium/libpangocairo-1.0-0 are required for Excel conversion. "
            "Install with: apt-get install libfreexl1 chromium");
  // The converter shares this registry, so the replacement takes effect without building a new
  // one. The load error is what changes the message to the GTK+ advice.
  registry->replace("html-renderer", nullptr, kGtkLoadError);
  EXPECT_EQ(failure_of(test::fixture("tables/two-sheets.xls")),
            "libfreexl1 and chromium/libpangocairo-1.0-0 are required for Excel conversion.\n\n"
            "chromium requires GTK+ runtime libraries on Windows.\n"
            "Install GTK+ from: https://github.com/tschoonj/GTK-for-Windows-Runtime-Environment-Installer\n"
            "Or use libpangocairo-1.0-0 as fallback: apt-get install libfreexl1 libpangocairo-1.0-0");
}

TEST_F(TableInputTest, WorkbookAsTextFailureIsReported) {
  use(kAsText);
  const std::string fake = in.write("fake.xlsx", "just text");
  // The reader's own message, path included, follows the converter's prefix. The .xlsx suffix does
  // not help a file whose content is plain text.
  EXPECT_EQ(failure_of(fake), "Error converting Excel file: Not an XLSX or XLS workbook: '" + fake + "'");
  EXPECT_TRUE(out.files().empty());
}

}  // namespace
}  // namespace talvorin::test
