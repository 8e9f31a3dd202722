// The two last stages of the flowing layout: its own PDF writer, for documents set on
// the fast path alone, and Cairo for every other. Read back from the PDFs they write.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "backends/api/pdf_layout.h"
#include "common/strings.h"
#include "converter/text_reading.h"
#include "support/test_support.h"
#include "text/pdf_words.h"

namespace talvorin {
namespace {

using test::TempDir;

constexpr PageSize kA4{595.2756, 841.8898};
constexpr const char* kOwnProducer = "TALVORIN";

bool drawn_by_cairo(const std::string& pdf) {
  return test::read_pdf(pdf).info["Producer"].find("cairo") != std::string::npos;
}

// pdffonts' rows, below its two header lines.
std::vector<std::string> font_rows(const std::string& pdf) {
  const auto fonts = test::run({"pdffonts", pdf});
  std::vector<std::string> rows = test::text_lines(fonts.out);
  if (rows.size() >= 2) rows.erase(rows.begin(), rows.begin() + 2);
  return rows;
}

class LayoutWritersTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(layout, nullptr) << registry->load_error("pdf-layout"); }

  // A document of these lines, the first as a heading when asked; built and checked.
  void build(const std::vector<std::string>& lines, bool heading = false) {
    auto doc = layout->create_document(path, kA4, std::nullopt);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (heading && i == 0)
        doc->add_heading(1, escape_markup(lines[i]));
      else
        doc->add_paragraph(escape_markup(lines[i]));
      doc->add_space(7.2);
    }
    doc->build({});
    std::string report;
    EXPECT_TRUE(test::qpdf_check_clean(path, &report)) << report;
  }

  std::shared_ptr<BackendRegistry> registry = test::registry_with({"pdf-layout"});
  backends::PdfLayout* layout = registry->get<backends::PdfLayout>();
  TempDir dir;
  std::string path = dir / "out.pdf";
};

struct RoundTrip {
  std::string name;
  std::vector<std::string> lines;
  bool heading = false;
  friend void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.name; }
};

class OwnWriterRoundTripTest : public LayoutWritersTest, public testing::WithParamInterface<RoundTrip> {};

TEST_P(OwnWriterRoundTripTest, TextComesBackExactlyFromEmbeddedSubsets) {
  build(GetParam().lines, GetParam().heading);
  EXPECT_EQ(test::read_pdf(path).info["Producer"], kOwnProducer);
  EXPECT_EQ(test::text_lines(test::pdf_raw_text(path)), GetParam().lines);
  // Read as the PDF rules for strings say (qpdf rewrites them), the glyphs are the same.
  const std::string rewritten = dir / "rewritten.pdf";
  ASSERT_EQ(test::run({"qpdf", "--qdf", "--object-streams=disable", path, rewritten}).status, 0);
  EXPECT_EQ(test::text_lines(test::pdf_raw_text(rewritten)), GetParam().lines);

  const std::vector<std::string> rows = font_rows(path);
  ASSERT_EQ(rows.size(), GetParam().heading ? 2u : 1u);
  for (const std::string& row : rows) {
    // Subset name, CID font over TrueType outlines, Identity-H; embedded, subset, mapped to text.
    EXPECT_THAT(row, testing::MatchesRegex("[A-Z]{6}\\+NotoSans-[A-Za-z]+ +CID TrueType +Identity-H +yes yes yes .*"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, OwnWriterRoundTripTest,
    testing::Values(
        // Glyph ids whose bytes are parentheses, a backslash or a carriage return
        // (E, F, y, * in this font) are escaped in the page's strings.
        RoundTrip{"Ascii", {"Plain words, digits 0123 and signs: A <b> & C > d; (x) [y] {z} \\ ~ *", "AVA Tyre WAVE FE"}},
        // Ligatures come back as their letters; a glyph first seen for a decomposed
        // letter still reads right where it shows the composed one, and the other way round.
        RoundTrip{"AccentedLatin",
                  {"naïve café, Łódź, Ærøskøbing, Straße", "office fluffy affine", "cafe\u0301 and café again"}},
        RoundTrip{"Greek", {"Η γρήγορη καφέ αλεπού πηδά πάνω από τον σκύλο"}},
        RoundTrip{"Cyrillic", {"Съешь же ещё этих мягких французских булок", "Ґудзик, їжак, Ўсход"}},
        // Marks that no letter precomposes, stacked above one another.
        RoundTrip{"StackedMarks", {"q\u0302\u0301 x\u0301\u0301\u0301 end"}},
        RoundTrip{"HeadingAndBody", {"Heading — Ωμέγα", "Body below it"}, true}),
    [](const auto& info) { return info.param.name; });

TEST_F(LayoutWritersTest, TheEmbeddedFontIsCutDownToTheGlyphsUsed) {
  build({"Hello world"});
  ASSERT_FALSE(drawn_by_cairo(path));
  const auto font = test::run({"fc-match", "-f", "%{file}", "Noto Sans"});
  ASSERT_EQ(font.status, 0);
  EXPECT_LT(std::filesystem::file_size(path) * 20, std::filesystem::file_size(font.out)) << font.out;
}

struct PangoCase {
  std::string name, line;
  friend void PrintTo(const PangoCase& c, std::ostream* os) { *os << c.name; }
};

class PangoDocumentTest : public LayoutWritersTest, public testing::WithParamInterface<PangoCase> {};

// One paragraph that Pango sets puts the whole document on Cairo; it reads back whole.
TEST_P(PangoDocumentTest, ADocumentThatNeedsPangoIsDrawnByCairo) {
  build({"Latin before", GetParam().line, "Latin after"});
  EXPECT_TRUE(drawn_by_cairo(path)) << test::read_pdf(path).info["Producer"];
  const std::string text = test::pdf_text(path);
  for (const std::string part : {"Latin before", "Latin after"}) EXPECT_NE(text.find(part), std::string::npos) << text;
  std::istringstream words(GetParam().line);
  for (std::string word; words >> word;) EXPECT_NE(text.find(word), std::string::npos) << word << "\n" << text;
}

INSTANTIATE_TEST_SUITE_P(Scripts, PangoDocumentTest,
                         testing::Values(PangoCase{"Arabic", "Arabic: العربية الزجاج"},
                                         PangoCase{"Cjk", "CJK: 我能吞下玻璃而不伤身体。"}),
                         [](const auto& info) { return info.param.name; });

// With fontconfig told to set the body in a font of CFF outlines, which the layout's
// own writer does not embed, Cairo writes the document.
TEST(LayoutWritersCliTest, AFontTheOwnWriterCannotEmbedGoesToCairo) {
  TempDir in, out;
  const std::string config = in.write("fonts.conf", R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <match target="pattern">
    <test name="family"><string>Noto Sans</string></test>
    <edit name="family" mode="prepend" binding="strong"><string>Noto Sans CJK JP</string></edit>
  </match>
</fontconfig>
)");
  const std::string input = in.write("doc.txt", "Plain Latin words\nand more of them\n");
  const auto r = test::run({test::built_program("talvorin-convert"), "--set", "include_metadata=false", "-o",
                            out.path(), input},
                           {{"FONTCONFIG_FILE", config}, {"TALVORIN_LAYOUT_WRITER", ""}, {"ASAN_OPTIONS", "detect_leaks=0"}});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string pdf = out / "doc.pdf";
  EXPECT_TRUE(drawn_by_cairo(pdf));
  EXPECT_THAT(font_rows(pdf), testing::ElementsAre(testing::HasSubstr("NotoSansCJK")));
  EXPECT_EQ(test::text_lines(test::pdf_raw_text(pdf)), (std::vector<std::string>{"Plain Latin words", "and more of them"}));
}

// The same file through talvorin-convert with either writer: the same pages, lines
// and word positions.
TEST(LayoutWritersCliTest, BothWritersSetTheSamePages) {
  TempDir in, out_own, out_cairo;
  std::string content;
  for (int i = 0; i < 300; ++i) {
    content += "Line " + std::to_string(i) + ": Fish & chips <3, naïve café, Ωμέγα, Съешь же";
    if (i % 7 == 0)
      for (int k = 0; k < 12; ++k) content += " words that wrap at the right margin";
    content += i % 5 ? "\n" : "\n\n\n";
  }
  const std::string input = in.write("doc.txt", content);
  auto convert = [&](const TempDir& out, const std::string& writer) {
    // Under the sanitizers fontconfig's leftovers at exit are not the program's to answer
    // for (the in-process tests check the layout's own).
    const auto r = test::run({test::built_program("talvorin-convert"), "--set", "include_metadata=false", "--set",
                              "page_margins=Small (0.5 inch)", "-o", out.path(), input},
                             {{"TALVORIN_LAYOUT_WRITER", writer}, {"ASAN_OPTIONS", "detect_leaks=0"}});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string pdf = out / "doc.pdf";
    std::string report;
    EXPECT_TRUE(test::qpdf_check_clean(pdf, &report)) << report;
    return pdf;
  };
  const std::string own = convert(out_own, ""), cairo = convert(out_cairo, "cairo");
  EXPECT_FALSE(drawn_by_cairo(own));
  EXPECT_TRUE(drawn_by_cairo(cairo));

  EXPECT_EQ(test::pdf_raw_text(own), test::pdf_raw_text(cairo));
  const auto own_pages = test::pdf_words(own), cairo_pages = test::pdf_words(cairo);
  ASSERT_GT(own_pages.size(), 5u);
  ASSERT_EQ(own_pages.size(), cairo_pages.size());
  for (std::size_t p = 0; p < own_pages.size(); ++p) {
    const auto &a = own_pages[p].words, &b = cairo_pages[p].words;
    ASSERT_EQ(a.size(), b.size()) << "page " << p + 1;
    for (std::size_t w = 0; w < a.size(); ++w) {
      EXPECT_EQ(a[w].text, b[w].text);
      EXPECT_NEAR(a[w].x_min, b[w].x_min, 0.05) << a[w].text << " on page " << p + 1;
      EXPECT_NEAR(a[w].x_max, b[w].x_max, 0.05) << a[w].text << " on page " << p + 1;
      EXPECT_NEAR(a[w].y_min, b[w].y_min, 0.05) << a[w].text << " on page " << p + 1;
      EXPECT_NEAR(a[w].y_max, b[w].y_max, 0.05) << a[w].text << " on page " << p + 1;
      // Inside the half-inch margin.
      EXPECT_GE(a[w].x_min, 36 - 0.5);
      EXPECT_LE(a[w].x_max, kA4.width - 36 + 0.5);
      EXPECT_GE(a[w].y_min, 36 - 0.5);
      EXPECT_LE(a[w].y_max, kA4.height - 36 + 0.5);
    }
  }
}

}  // namespace
}  // namespace talvorin
