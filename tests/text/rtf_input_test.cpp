// The RTF converter: the text of the document, set with the layout's own margins.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "converter/pdf_converter.h"
#include "support/test_support.h"
#include "text/pdf_words.h"

namespace talvorin {
namespace {

using test::TempDir;

struct RtfCase {
  const char* name;
  std::string rtf;
  std::vector<std::string> lines;
  friend void PrintTo(const RtfCase& c, std::ostream* os) { *os << c.name; }
};

// The registry is declared before the converter because members are initialized in that order and
// the converter is built from it. Input and output have separate directories, new for each test.
class RtfInputTest : public testing::TestWithParam<RtfCase> {
 protected:
  // Writes the RTF under a fixed name, so a second call in one test would replace the first input.
  // A failed qpdf check is recorded but doesn't stop the test, which still gets the path.
  std::string convert(const std::string& rtf) {
    const std::string output = converter.convert_to_pdf(in.write("doc.rtf", rtf), out.path());
    std::string report;
    EXPECT_TRUE(test::qpdf_check_clean(output, &report)) << report;
    return output;
  }

  std::shared_ptr<BackendRegistry> registry = test::registry_with({"pdf-pages", "pdf-layout"});
  PDFConverter converter{registry};
  TempDir in, out;
};

TEST_P(RtfInputTest, ShowsTheseLines) {
  EXPECT_EQ(test::text_lines(test::pdf_raw_text(convert(GetParam().rtf))), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RtfInputTest,
    testing::Values(
        RtfCase{"HelloWorld", R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0 Hello\par World\par})", {"Hello", "World"}},
        RtfCase{"ABoldGroupKeepsItsWords", R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0 Keep {\b bold} this\par})",
                {"Keep bold this"}},
        RtfCase{"MarkupCharactersAndEscapes",
                "{\\rtf1\\ansi\r\n{\\fonttbl{\\f0 Arial;}}\r\n\\f0 <Hello> & \\{x\\}\\par\r\ncaf\\'e9 \\u8364?}",
                {"<Hello> & {x}", "café €"}},
        RtfCase{"WithoutTheRtfHeaderItIsPlainText", "not {\\b rtf}\r\n\r\nsecond \\par", {"not {\\b rtf}", "second \\par"}}),
    [](const testing::TestParamInfo<RtfCase>& info) { return info.param.name; });

// A file LibreOffice wrote: headings, runs, non-ASCII text, a footnote, a list and a
// table come through; the tables, styles, header and footer of the file do not.
TEST_F(RtfInputTest, AWordProcessorsFileShowsItsText) {
  const auto lines = test::text_lines(test::pdf_raw_text(convert(test::read_file(test::fixture("text/letter.rtf")))));
  // The whole list must match in order, so any text leaking from the header, footer or style table
  // fails here. The footnote's mark stays in its sentence while its text follows the last
  // paragraph, and the cells of a table row share one line.
  EXPECT_THAT(lines, testing::ElementsAre("Quarterly Letter",
                                          "Dear readers, this is bold news and quiet italics in one paragraph.[1]",
                                          "Names from abroad",
                                          "Umlauts ÄÖÜ äöü, café, señor, “curly quotes” and the price 12 €.",
                                          "Greek: καλημέρα. Cyrillic: Привет.", "First line", "second line after a tab",
                                          "• First point", "• Second point", "Fruit Price", "Apple 1.20 €", "Pear 0.95 €",
                                          "Closing line of the letter.", "[1] A footnote about the news."));
}

// A line break sets the next line at the body's leading; a paragraph adds its space.
TEST_F(RtfInputTest, ALineBreakStaysInsideItsParagraph) {
  const auto pages = test::pdf_words(convert(R"({\rtf1 one\line two\par three\par})"));
  ASSERT_EQ(pages.size(), 1u);
  const auto& words = pages[0].words;
  ASSERT_EQ(words.size(), 3u);
  // Top-to-top distance across the \line, which is the leading alone.
  const double line_step = words[1].y_min - words[0].y_min;
  // If the step from one to two is L, the step from two to three must be L + 7.2 points, the space
  // between paragraphs.
  EXPECT_NEAR(words[2].y_min - words[1].y_min - line_step, 7.2, 0.2);
}

TEST_F(RtfInputTest, KeepsTheLayoutsOwnMarginsWhateverTheSetting) {
  // "None" would put the text at the page edge if it were obeyed; the checks below still expect 72
  // points, one inch, on each side.
  converter.settings.set("page_margins", std::string("None"));
  std::string rtf = R"({\rtf1{\fonttbl{\f0 Arial;}}\f0 )";
  for (int i = 0; i < 40; ++i)
    rtf += R"(words that fill the line until it wraps at the margin, again and again and again and again \par )";
  const auto pages = test::pdf_words(convert(rtf + "}"));
  ASSERT_GE(pages.size(), 2u);
  double left = 1e9, right = 0;
  for (const auto& page : pages) {
    // The top of a word's box need not sit exactly on the margin, hence the wider tolerance of 4
    // points.
    EXPECT_NEAR(page.words.front().y_min, 72, 4);
    for (const auto& w : page.words) {
      left = std::min(left, w.x_min);
      right = std::max(right, w.x_max);
      EXPECT_LE(w.y_max, page.height - 72 + 0.5);
    }
  }
  EXPECT_NEAR(left, 72, 0.5);
  EXPECT_LE(right, pages[0].width - 72 + 0.5);
  // Wrapped lines end unevenly, so only the widest must come within 40 points of the margin.
  // Without this, text set too narrow would pass.
  EXPECT_GE(right, pages[0].width - 72 - 40);
}

}  // namespace
}  // namespace talvorin
