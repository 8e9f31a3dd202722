// The CSV converter: every route with the real back-ends, read back from the PDFs
// it writes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "backends/api/html_renderer.h"
#include "html/html_test_support.h"
#include "tables/table_input_fixture.h"

namespace talvorin::test {
namespace {

using testing::ElementsAreArray;
using testing::HasSubstr;
using testing::Not;

// ---- CSV, one route at a time

TEST_F(TableInputTest, RenderedCsvShowsFiveHundredRowsAndCountsTheRest) {
  use(kRendered);
  const std::string pdf = convert_csv(numbered_csv(750));
  // The expectations below begin and end with a space so that they match whole words: " r501 " is
  // not found inside a longer word.
  const std::string words = words_of(pdf);
  EXPECT_THAT(words, HasSubstr(" CSV Data name value r1 v1 r2 v2 "));
  EXPECT_THAT(words, HasSubstr(" r500 v500 ... and 250 more rows "));
  EXPECT_THAT(words, Not(HasSubstr(" r501 ")));
}

TEST_F(TableInputTest, CsvAsTextShowsTheNamesAsHeadingAndAHundredRows) {
  use(kAsText);
  // The whole list is compared, so a missing or an extra line fails: one heading, 100 rows and the
  // note, which counts 750 - 100 = 650.
  Lines expected = {"name | value"};
  for (int i = 1; i <= 100; ++i) expected.push_back("r" + std::to_string(i) + " | v" + std::to_string(i));
  expected.push_back("... and 650 more rows");
  EXPECT_THAT(lines_of(convert_csv(numbered_csv(750))), ElementsAreArray(expected));
}

TEST_F(TableInputTest, CsvLinesShowTheFirstTwoHundredLinesWithBars) {
  use(kLinesOnly);
  Lines expected = {"name | value"};
  // The heading is one of the two hundred lines, which leaves 199 for data. No note about the rest
  // follows on this route.
  for (int i = 1; i <= 199; ++i) expected.push_back("r" + std::to_string(i) + " | v" + std::to_string(i));
  EXPECT_THAT(lines_of(convert_csv(numbered_csv(750))), ElementsAreArray(expected));
}

TEST_F(TableInputTest, CsvLinesAreNotParsedQuotedCommasSplitAndQuotesPrint) {
  use(kLinesOnly);
  // The empty line and the one of spaces vanish. The comma inside the quotes splits like the
  // others, so the last line has three fields and keeps its quote marks.
  EXPECT_THAT(lines_of(convert_csv("name,note\n\n  \n\"Smith, John\",42\n")),
              ElementsAreArray(Lines{"name | note", "\"Smith | John\" | 42"}));
}

// The page size applies to both text routes; the margin setting to the lines alone.
TEST_F(TableInputTest, TextRoutesTakeThePageSizeAndOnlyTheLinesTakeTheMargin) {
  // In points, 72 to the inch: the table's text route stays at one inch although 1.5 is set, while
  // the lines move to 108.
  for (const auto& [backends, left] : {std::pair{kAsText, 72.0}, std::pair{kLinesOnly, 108.0}}) {
    use(backends);
    converter->settings.set("pagesize", "Legal");
    converter->settings.set("page_margins", "Large (1.5 inch)");
    const auto pages = test::pdf_words(convert_csv("alpha,beta\n1,2\n"));
    ASSERT_FALSE(pages.empty());
    // Legal paper is 8.5 by 14 inches, so 612 by 1008 points.
    EXPECT_NEAR(pages[0].width, 612, 1);
    EXPECT_NEAR(pages[0].height, 1008, 1);
    EXPECT_NEAR(pages[0].words.at(0).x_min, left, 2) << pages[0].words[0].text;
  }
}

TEST_F(TableInputTest, CsvThatIsNotUtf8GoesToTheLinesWithTheBadBytesLeftOut) {
  // 0xE9 opens a longer UTF-8 sequence, but a space follows, so the table reader rejects the file
  // even though its route is available. The lines drop that one byte and keep the text around it.
  use({"table-reader", "html-renderer", "pdf-layout"});
  EXPECT_THAT(lines_of(convert_csv("name,value\nr1,caf\xE9 au lait\n")),
              ElementsAreArray(Lines{"name | value", "r1 | caf au lait"}));
}

TEST_F(TableInputTest, AFailingRendererLeavesTheCsvToTheTextRoute) {
  use(kAsText);
  test::RecordingRenderer renderer(nullptr, "renderer broke");
  // The registry receives a pointer to a local object, so the renderer has to be alive for the
  // whole conversion.
  registry->replace("html-renderer", static_cast<backends::HtmlRenderer*>(&renderer));
  EXPECT_THAT(lines_of(convert_csv("a,b\n1,2\n")), ElementsAreArray(Lines{"a | b", "1 | 2"}));
  // Proves that the renderer was asked and failed; the text output alone would look the same had
  // it been passed over.
  ASSERT_EQ(renderer.calls.size(), 1u);
  EXPECT_EQ(renderer.calls[0].options.base_folder, std::nullopt);
}

// ---- what every route shows as written

struct RouteCase {
  const char* name;
  std::vector<std::string> backends;
};
// googletest finds this by the argument's type and prints the route's name instead of the bytes of
// the struct.
void PrintTo(const RouteCase& c, std::ostream* out) { *out << c.name; }

class EveryRouteTest : public TableInputTest, public testing::WithParamInterface<RouteCase> {};

TEST_P(EveryRouteTest, MarkupInACellPrintsAsItsCharacters) {
  const auto& c = GetParam();
  use(c.backends);
  // Had the cell been taken as markup, the tags would be missing from the page's words and "Co"
  // would follow a parsed entity.
  EXPECT_THAT(words_of(convert_csv("Item,Price\n<b>Pear</b> & Co,-0.25\n")), HasSubstr(" <b>Pear</b> & Co "));
}

INSTANTIATE_TEST_SUITE_P(Routes, EveryRouteTest,
                         testing::Values(RouteCase{"Rendered", kRendered}, RouteCase{"AsText", kAsText},
                                         RouteCase{"Lines", kLinesOnly}));

// ---- the rendered table's look

TEST_F(TableInputTest, RenderedHeaderIsGreenAndOddRowsAreStriped) {
  use(kRendered);
  const test::PagePixels page(convert_csv("name,value\na,1\nb,2\nc,3\nd,4\n"), 1, 100);
  const Rgb green{76, 175, 80}, stripe{242, 242, 242}, white{255, 255, 255};
  // The header: the first run of green down the middle of the page.
  const int x = page.width() / 2;
  int top = 0;
  while (top < page.height() && !page.at(x, top).near(green, 6)) ++top;
  // Ends the test when there is no green at all. The scan for the left edge has no limit of its
  // own and relies on the green found here.
  ASSERT_LT(top, page.height());
  int bottom = top;
  while (bottom + 1 < page.height() && page.at(x, bottom + 1).near(green, 6)) ++bottom;
  // The green run is bottom - top + 1 pixels high and the border adds one. With top 100 and bottom
  // 129 the pitch is 31 and the middle 114, so row 1 is sampled at 145.
  const int middle = (top + bottom) / 2, pitch = bottom - top + 2;  // a row and its border
  int left = 0;
  while (!page.at(left, middle).near(green, 6)) ++left;
  EXPECT_LT(left, page.width() / 8);  // the table spans the page's width
  // Inside each row's padding, left of its text: grey, white, grey, white.
  for (int row = 1; row <= 4; ++row)
    EXPECT_TRUE(page.at(left + 4, middle + row * pitch).near(row % 2 ? stripe : white, 3)) << "row " << row;
  int white_in_header = 0;
  // The right end mirrors the left edge, which keeps the page's own white margin out of the count.
  for (int i = left; i < page.width() - left; ++i) white_in_header += page.at(i, middle).near(white, 30);
  EXPECT_GT(white_in_header, 0);  // the names, in white
}

TEST_F(TableInputTest, AWideRenderedTableKeepsEveryColumnOnThePage) {
  use(kRendered);
  // Four lines of forty columns, with one unbroken word of 120 letters in the third, which would
  // push the later columns off the page if the table grew to fit it.
  std::string csv;
  for (int row = 0; row < 4; ++row) {
    for (int column = 1; column <= 40; ++column)
      csv += (column > 1 ? "," : "") + (row == 2 && column == 3 ? std::string(120, 'w') : "c" + std::to_string(column));
    csv += "\n";
  }
  // And thirty columns with a long address, saved by LibreOffice Calc.
  const std::pair<std::string, std::string> cases[] = {{convert_csv(csv), "c40"},
                                                       {convert(test::fixture("tables/wide.xlsx")), "R40C30"}};
  for (const auto& [pdf, last_word] : cases) {
    const auto pages = test::pdf_words(pdf);
    ASSERT_FALSE(pages.empty());
    // The edge check alone would also pass if the last columns were missing from the page, so the
    // last column's word has to turn up too.
    bool last_column = false;
    for (const auto& page : pages) {
      for (const auto& word : page.words) {
        EXPECT_LE(word.x_max, page.width) << word.text;
        last_column = last_column || word.text == last_word;
      }
    }
    EXPECT_TRUE(last_column) << last_word;
  }
}

TEST_F(TableInputTest, ALongRowWrapsInTheTextRoutes) {
  use(kAsText);
  std::string csv = "a,b\n" + std::string(400, 'x') + "," + std::string(300, 'y') + "\n";
  const auto pages = test::pdf_words(convert_csv(csv));
  // The 400 letters have no space to break at, so they come back as several words. Counting them
  // over all words on the page shows that wrapping lost none.
  std::size_t letters = 0;
  for (const auto& word : pages.at(0).words) {
    // The right margin is 72 points, with one more allowed for rounding.
    EXPECT_LE(word.x_max, pages[0].width - 72 + 1) << word.text;
    letters += static_cast<std::size_t>(std::count(word.text.begin(), word.text.end(), 'x'));
  }
  EXPECT_EQ(letters, 400u);
}

// ---- messages

TEST_F(TableInputTest, CsvWithoutLayoutOrTableRouteAsksForTheLayout) {
  // The renderer is there, but no table reader to feed it, so the CSV is left with the lines, and
  // these need the layout.
  use({"html-renderer"});
  EXPECT_EQ(failure_of(in.write("a.csv", "a,b\n")), "libpangocairo-1.0-0 is required for CSV conversion");
  // A failed conversion leaves no file behind, not even a partial one.
  EXPECT_TRUE(out.files().empty());
}

TEST_F(TableInputTest, CsvLinesFailureIsReported) {
  use(kLinesOnly);
  // The slash binds tighter than the plus, so the path is complete before it is put between the
  // quotes.
  EXPECT_EQ(failure_of(in / "gone.csv"), "Error converting CSV file: No such file or directory: '" + in / "gone.csv" + "'");
  EXPECT_TRUE(out.files().empty());
}

}  // namespace
}  // namespace talvorin::test
