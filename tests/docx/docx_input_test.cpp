// The DOCX converter: the heading rule, the rendered route's HTML and the layout
// route, with the real reader, renderer and layout, and stand-ins where one has to fail.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "backends/api/html_renderer.h"
#include "backends/api/pdf_layout.h"
#include "converter/conversion_error.h"
#include "converter/inputs/docx_headings.h"
#include "converter/pdf_converter.h"
#include "docx/docx_packages.h"
#include "html/html_test_support.h"
#include "support/test_support.h"
#include "text/pdf_words.h"

namespace talvorin {
namespace {

using test::paragraph_xml;
using test::table_xml;
using test::TempDir;
using ::testing::HasSubstr;

// The rendered route must produce this head character for character. Two of its colours return in
// the pixel checks: #f2f2f2 is 242 per channel and #ddd is 221.
constexpr const char* kHtmlHead =
    "<html><head><meta charset=\"utf-8\"><style>"
    "body { font-family: Arial, sans-serif; padding: 20px; line-height: 1.6; }"
    "h1, h2, h3, h4, h5, h6 { margin-top: 1em; margin-bottom: 0.5em; }"
    "p { margin: 0.5em 0; }"
    "table { border-collapse: collapse; width: 100%; margin: 1em 0; }"
    "td, th { border: 1px solid #ddd; padding: 8px; text-align: left; }"
    "th { background-color: #f2f2f2; font-weight: bold; }"
    "</style></head><body>";

// ---- the heading rule

struct HeadingCase {
  const char* style;
  // 0 means an ordinary paragraph; 1 to 6 match the HTML heading tags.
  int level;
};

class HeadingRule : public ::testing::TestWithParam<HeadingCase> {};

TEST_P(HeadingRule, GivesTheLevel) { EXPECT_EQ(docx_heading_level(GetParam().style), GetParam().level); }

// Levels above 6 are cut to 6, even a number too long for an integer. A bare "Heading" counts as
// level 1, as does "TOC Heading", but "Heading " with nothing after the space gives 0. Spaces and
// a plus sign around the number are allowed, so "Heading  3 " is 3. Other text after the number, a
// lower-case "heading", zero and negative numbers give 0.
INSTANTIATE_TEST_SUITE_P(
    Names, HeadingRule,
    ::testing::Values(HeadingCase{"Title", 0}, HeadingCase{"Heading 1", 1}, HeadingCase{"Normal", 0},
                      HeadingCase{"Heading 2", 2}, HeadingCase{"Heading 6", 6}, HeadingCase{"Heading 8", 6},
                      HeadingCase{"Heading 9", 6}, HeadingCase{"TOC Heading", 1}, HeadingCase{"Heading", 1},
                      HeadingCase{"Heading 1 Char", 0}, HeadingCase{"heading 2", 0}, HeadingCase{"Heading 0", 0},
                      HeadingCase{"Heading -3", 0}, HeadingCase{"Heading ", 0}, HeadingCase{"Heading  3 ", 3},
                      HeadingCase{"Heading +2", 2}, HeadingCase{"Heading 99999999999999999999", 6},
                      HeadingCase{"Heading Heading 4", 4}, HeadingCase{"Sub Heading 2", 0}, HeadingCase{"", 0}));

// ---- the routes

// Styles Title, Heading 1, Normal, Heading 2, Heading 8, TOC Heading, Heading 1 Char,
// a blank paragraph, then a table between two paragraphs.
const std::string kBody = paragraph_xml("Title", "Report") + paragraph_xml("Heading1", "One") +
                          paragraph_xml("Normal", "Body &lt;&amp;&gt; text") + paragraph_xml("Heading2", "Two") +
                          paragraph_xml("Heading8", "Deep") + paragraph_xml("TOCHeading", "Contents") +
                          paragraph_xml("Heading1Char", "Char") + paragraph_xml("TextBody", " \t ") +
                          table_xml({{"Region", "Sales", "Notes"}, {"North", "", "&lt;x&gt;"}, {"", "", ""}}) +
                          paragraph_xml("TextBody", "After");

// Adds DOCX helpers to the shared converter fixture. A test picks its route through the backends
// it names in use(): with "html-renderer" present the converter goes through HTML, without it
// straight to the layout.
class DocxInputTest : public test::RenderingConverterTest {
 protected:
  std::string docx(const std::string& body = kBody) { return test::write_docx(in / "report.docx", body); }
  // The PDF's lines, blank ones left out.
  std::vector<std::string> lines(const std::string& pdf) { return test::text_lines(test::pdf_raw_text(pdf)); }
  // The height of the first word with this text on the first page.
  double height_of(const std::string& pdf, const std::string& word) {
    const auto pages = test::pdf_words(pdf);
    // The first match wins, so a test should ask for a word that appears once on the page.
    for (const auto& w : pages.at(0).words)
      if (w.text == word) return w.y_max - w.y_min;
    // This marks the test as failed but lets it go on, and the 0 returned then feeds the caller's
    // comparison.
    ADD_FAILURE() << word << " not found";
    return 0;
  }
};

TEST_F(DocxInputTest, RenderedRouteWritesTheFixedHtmlInDocumentOrder) {
  use({"docx-reader", "html-renderer", "pdf-layout"});
  // The recorder keeps what the converter passes on and still lets a real PDF come out, which the
  // second half of the test reads.
  auto& renderer = record_renderer();
  const std::string pdf = convert(docx());
  // Has to stop the test when there was no call, since the next lines index calls[0].
  ASSERT_EQ(renderer.calls.size(), 1u);
  EXPECT_EQ(renderer.calls[0].kind, "text");
  EXPECT_EQ(renderer.calls[0].options.base_folder, std::nullopt);
  // Title becomes a plain paragraph, Heading 8 an h6 and TOC Heading an h1. The blank paragraph
  // leaves no empty p, while empty table cells and the wholly empty last row are kept so that the
  // columns stay aligned.
  EXPECT_EQ(renderer.calls[0].input,
            std::string(kHtmlHead) +
                "<p>Report</p><h1>One</h1><p>Body &lt;&amp;&gt; text</p><h2>Two</h2><h6>Deep</h6><h1>Contents</h1>"
                "<p>Char</p><table><tr><th>Region</th><th>Sales</th><th>Notes</th></tr>"
                "<tr><td>North</td><td></td><td>&lt;x&gt;</td></tr><tr><td></td><td></td><td></td></tr></table>"
                "<p>After</p></body></html>");

  // Chromium's page: the text as written, in order, the header row on light grey.
  const auto text = lines(pdf);
  EXPECT_THAT(text, ::testing::Contains("Body <&> text"));
  // Gives the index of a line, or text.size() if it isn't there, so a missing line on the left of
  // a comparison below fails it.
  const auto at = [&](const std::string& line) { return std::find(text.begin(), text.end(), line) - text.begin(); };
  EXPECT_LT(at("Char"), at("Region Sales Notes"));
  EXPECT_LT(at("Region Sales Notes"), at("After"));
  test::PagePixels page(pdf, 1, 72);
  // Looks for the header row's grey background, then for the grey of the cell borders.
  EXPECT_GT(page.count({242, 242, 242}, 4), 1000);
  EXPECT_GT(page.count({221, 221, 221}, 6), 300);
}

TEST_F(DocxInputTest, LayoutRouteKeepsLevelsAndTablesInDocumentOrder) {
  use({"docx-reader", "pdf-layout"});
  const std::string pdf = convert(docx());
  // The layout route writes each table row as one line with " | " between cells. Empty cells keep
  // their separators, so the empty row still gives "| |".
  EXPECT_THAT(lines(pdf), ::testing::ElementsAre("Report", "One", "Body <&> text", "Two", "Deep", "Contents", "Char",
                                                 "Region | Sales | Notes", "North | | <x>", "| |", "After"));
  // "Report" has the Title style, which is level 0, so its height serves as the measure of body
  // text.
  const double body = height_of(pdf, "Report");
  EXPECT_GT(height_of(pdf, "One"), height_of(pdf, "Two"));
  EXPECT_GT(height_of(pdf, "Two"), body);
  EXPECT_GT(height_of(pdf, "Contents"), height_of(pdf, "Two"));  // level 1
  EXPECT_GT(height_of(pdf, "Region"), body);                     // the first row in the level-2 style
  EXPECT_NEAR(height_of(pdf, "Region"), height_of(pdf, "Two"), 0.01);
  EXPECT_NEAR(height_of(pdf, "North"), body, 0.01);
  EXPECT_NEAR(height_of(pdf, "Char"), body, 0.01);
}

TEST_F(DocxInputTest, LayoutRouteWithoutFormattingDropsLevelsAndTables) {
  use({"docx-reader", "pdf-layout"});
  // With this off, the headings stay as text in body size and the table's rows are left out
  // altogether, while the paragraph after the table still appears.
  converter->settings.set("preserve_formatting", false);
  const std::string pdf = convert(docx());
  EXPECT_THAT(lines(pdf),
              ::testing::ElementsAre("Report", "One", "Body <&> text", "Two", "Deep", "Contents", "Char", "After"));
  EXPECT_NEAR(height_of(pdf, "One"), height_of(pdf, "Report"), 0.01);
}

// A file Writer wrote, through both routes: headings, a merged-cell table between
// two paragraphs, fields and tracked changes.
TEST_F(DocxInputTest, WritersDocumentThroughBothRoutes) {
  use({"docx-reader", "html-renderer", "pdf-layout"});
  const std::string input = in / "features.docx";
  std::filesystem::copy_file(test::fixture("docx/features.docx"), input);
  const std::string rendered = test::pdf_raw_text(convert(input));
  use({"docx-reader", "pdf-layout"});
  // The second conversion has the same input name, so it gets a folder of its own and stays apart
  // from the first PDF.
  TempDir layout_out;
  const std::string laid_out = test::pdf_raw_text(converter->convert_to_pdf(input, layout_out.path()));

  for (const std::string& text : {rendered, laid_out}) {
    for (const char* expected : {"Profits <rose> & costs fell.", "Visit our site on page 1.", "Kept text added."})
      EXPECT_THAT(text, HasSubstr(expected));
    // "GONE" must appear on neither route, while "Kept text added." above must appear on both.
    EXPECT_THAT(text, ::testing::Not(HasSubstr("GONE")));
    // Offsets in the extracted text show that the table kept its place between the two paragraphs.
    // If the left-hand text were missing, find would give npos and the check would fail.
    EXPECT_LT(text.find("Before the table"), text.find("Region"));
    EXPECT_LT(text.find("12 <&>"), text.find("After the table"));
  }
  // A merged cell gives its text once, and the places it covers stay as empty cells, so both rows
  // still have three columns.
  EXPECT_THAT(laid_out, HasSubstr("North and South | | Tall"));
  EXPECT_THAT(laid_out, HasSubstr("East and West | 12 <&> |"));
}

TEST_F(DocxInputTest, AFailingRendererFallsBackToTheLayoutSilently) {
  use({"docx-reader", "html-renderer", "pdf-layout"});
  auto& renderer = record_renderer("renderer broke");
  const std::string pdf = convert(docx());
  // The renderer is tried once and not again before the fallback.
  EXPECT_EQ(renderer.calls.size(), 1u);
  // The bars prove that the layout made this page: the rendered route gives the same row as
  // "Region Sales Notes".
  EXPECT_THAT(lines(pdf), ::testing::Contains("Region | Sales | Notes"));
}

TEST_F(DocxInputTest, NotADocxFailsWithTheReadersReason) {
  use({"docx-reader", "html-renderer", "pdf-layout"});
  auto& renderer = record_renderer();
  // The name ends in .docx but the content is plain text, so it is the reader opening the file
  // that fails, not a check of the extension.
  const std::string input = in.write("letter.docx", "Dear reader,\n");
  EXPECT_EQ(failure_of(input), "Error converting DOCX file: Not a zip archive: '" + input + "'");
  // The reader's failure ends the conversion before any route starts: the renderer is not called
  // and no output file is left behind.
  EXPECT_TRUE(renderer.calls.empty());
  EXPECT_TRUE(out.files().empty());
}

TEST_F(DocxInputTest, MessagesWhenRoutesAreMissing) {
  const std::string gtk_error = "libgtk-3.so.0: cannot open shared object file: No such file or directory";
  // Without the reader neither route can begin, so the message names its library even though both
  // PDF backends are there.
  use({"html-renderer", "pdf-layout"});
  EXPECT_EQ(failure_of(docx()), "libzip4 is required for DOCX conversion. Install with: apt-get install libzip4");

  // With the reader alone, either PDF backend would do, so the message names both but suggests
  // installing only chromium.
  use({"docx-reader"});
  EXPECT_EQ(failure_of(docx()),
            "chromium or libpangocairo-1.0-0 is required for DOCX conversion. Install with: apt-get install chromium");

  // The renderer is still absent, but now a load error that names GTK is on record. That is what
  // brings in the longer message with the GTK advice.
  registry->replace("html-renderer", nullptr, gtk_error);
  EXPECT_EQ(failure_of(docx()),
            "chromium or libpangocairo-1.0-0 is required for DOCX conversion.\n\n"
            "chromium requires GTK+ runtime libraries on Windows.\n"
            "Install GTK+ from: https://github.com/tschoonj/GTK-for-Windows-Runtime-Environment-Installer\n"
            "Or use libpangocairo-1.0-0 as fallback: apt-get install libpangocairo-1.0-0");

  // The renderer is there but fails: the message still asks for it.
  use({"docx-reader", "html-renderer"});
  record_renderer("renderer broke");
  EXPECT_EQ(failure_of(docx()),
            "chromium or libpangocairo-1.0-0 is required for DOCX conversion. Install with: apt-get install chromium");

  use({"docx-reader", "pdf-layout"});
  // The layout is the last route, so its own error reaches the user behind the usual prefix. A
  // renderer's error, as in the case above, is replaced by the install message.
  registry->replace("pdf-layout", static_cast<backends::PdfLayout*>(&broken_layout));
  EXPECT_EQ(failure_of(docx()), "Error converting DOCX file: layout broke");
}

}  // namespace
}  // namespace talvorin
