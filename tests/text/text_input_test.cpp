// The plain-text and DOC converters, read back from the PDFs they write.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "converter/conversion_error.h"
#include "converter/pdf_converter.h"
#include "support/test_support.h"
#include "text/pdf_words.h"

namespace talvorin {
namespace {

using test::TempDir;
using testing::ElementsAre;

// Shared by the plain-text, margin, page and error tests. The converter is built from the
// registry, so the registry has to be declared first. Output goes to a directory of its own, which
// lets the error tests check that nothing was left there.
class TextInputTest : public testing::Test {
 protected:
  std::string convert(const std::string& name, const std::string& content) {
    const std::string output = converter.convert_to_pdf(in.write(name, content), out.path());
    std::string report;
    EXPECT_TRUE(test::qpdf_check_clean(output, &report)) << report;
    return output;
  }

  // Returns the message of a ConversionError for comparison. A conversion that succeeds gives "no
  // failure", which matches no expected message, and an exception of another type escapes and
  // fails the test.
  std::string failure(const std::string& input) {
    try {
      converter.convert_to_pdf(input, out.path());
    } catch (const ConversionError& e) {
      return e.what();
    }
    return "no failure";
  }

  std::shared_ptr<BackendRegistry> registry = test::registry_with({"pdf-pages", "pdf-layout"});
  PDFConverter converter{registry};
  TempDir in, out;
};

TEST_F(TextInputTest, LinesComeBackInOrderAsWritten) {
  const std::string pdf = convert("a.txt", "first line\n   indented\tby a tab\nA <b> & C > d &amp;\n\tx    y  \nlast");
  // Tabs and runs of blanks come back as one blank, and blanks at either end of a line are gone.
  // The &amp; in the input is plain text here, so it must show as typed and not as "&".
  EXPECT_THAT(test::text_lines(test::pdf_raw_text(pdf)),
              ElementsAre("first line", "indented by a tab", "A <b> & C > d &amp;", "x y", "last"));
  EXPECT_EQ(test::read_pdf(pdf).info.at("Title"), "a.txt");
}

TEST_F(TextInputTest, BlankLinesAddNoSpace) {
  const auto words = test::pdf_words(convert("a.txt", "one\ntwo\n\n\n\nthree\n \t \nfour\n")).at(0).words;
  ASSERT_EQ(words.size(), 4u);
  const double gap = words[1].y_min - words[0].y_min;
  // One line takes 14.7 points of leading and 7.2 points of space after it, 21.9 in all.
  EXPECT_NEAR(gap, 14.7 + 7.2, 0.5);
  // The blank lines before "three" and the line of white space before "four" must leave this same
  // gap. The tolerance is tight because the steps are compared with each other and not with a
  // computed value.
  for (std::size_t i = 2; i < words.size(); ++i) EXPECT_NEAR(words[i].y_min - words[i - 1].y_min, gap, 0.01);
}

TEST_F(TextInputTest, AllThreeLineEndsGiveTheSameDocument) {
  const std::string lf = test::pdf_raw_text(convert("lf.txt", "alpha\nbeta\n\ngamma\n"));
  EXPECT_THAT(test::text_lines(lf), ElementsAre("alpha", "beta", "gamma"));
  // The raw text is compared whole, so page ends count as well as lines. A \r\n pair must count as
  // one line end.
  EXPECT_EQ(test::pdf_raw_text(convert("crlf.txt", "alpha\r\nbeta\r\n\r\ngamma\r\n")), lf);
  EXPECT_EQ(test::pdf_raw_text(convert("cr.txt", "alpha\rbeta\r\rgamma\r")), lf);
}

TEST_F(TextInputTest, InvalidUtf8AndControlCharactersAreLeftOut) {
  // The explicit length carries the string past its embedded NUL, where a bare literal would stop
  // after "nul". The \xc3 starts a two-byte character that "(" can't complete: the lone byte is
  // dropped and "(" is kept.
  const std::string pdf = convert("a.txt", std::string("caf\xc3\xa9 \xff\xfeok\n\xc3(x\nnul\0l\fform\x1b!\n", 29));
  EXPECT_THAT(test::text_lines(test::pdf_raw_text(pdf)), ElementsAre("café ok", "(x", "nullform!"));
}

TEST_F(TextInputTest, ALongFileRunsOverManyPagesWithoutALostLine) {
  std::string content;
  std::vector<std::string> lines;
  for (int i = 1; i <= 2500; ++i) {
    lines.push_back("Line " + std::to_string(i) + " of a long file, with words to fill it.");
    // Every seventh line is followed by a blank one, which isn't added to the expected lines
    // because text_lines drops blank lines.
    content += lines.back() + (i % 7 ? "\n" : "\n\n");
  }
  const std::string pdf = convert("long.txt", content);
  EXPECT_EQ(test::text_lines(test::pdf_raw_text(pdf)), lines);
  // At about 21.9 points a line, 2500 lines need some 54,750 points of height, more than 60 A4
  // pages hold even without margins.
  EXPECT_GE(test::read_pdf(pdf).pages, 60);
}

struct MarginCase {
  std::string setting;
  double points;
  friend void PrintTo(const MarginCase& c, std::ostream* os) { *os << c.setting; }
};

class TextMarginTest : public TextInputTest, public testing::WithParamInterface<MarginCase> {};

// One very long line tests wrapping at the right margin, and the short lines after it carry the
// text further down the pages. Left and right extremes are gathered over all pages, since a short
// line says nothing about the right margin.
TEST_P(TextMarginTest, TheConfiguredMarginHoldsOnEverySide) {
  converter.settings.set("page_margins", GetParam().setting);
  const double m = GetParam().points;
  std::string content;
  for (int i = 0; i < 120; ++i)
    content += "Words that run on and on until the line is full and has to wrap at the right margin. ";
  for (int i = 0; i < 60; ++i) content += "\nshort " + std::to_string(i);
  const auto pages = test::pdf_words(convert("m.txt", content));
  ASSERT_GE(pages.size(), 2u);
  double left = 1e9, right = 0;
  for (const auto& page : pages) {
    EXPECT_NEAR(page.words.front().y_min, m, 4);  // the first line starts at the top margin
    for (const auto& w : page.words) {
      left = std::min(left, w.x_min);
      right = std::max(right, w.x_max);
      EXPECT_GE(w.y_min, m - 0.5) << w.text;
      EXPECT_LE(w.y_max, page.height - m + 0.5) << w.text;
    }
  }
  EXPECT_NEAR(left, m, 0.5);
  EXPECT_LE(right, pages[0].width - m + 0.5);
  EXPECT_GE(right, pages[0].width - m - 40);  // lines wrap at the right margin, not before
}

// Points are inches times 72, so 0.5 inch is 36. The points also name the tests, because the
// settings hold blanks and parentheses, which test names may not.
INSTANTIATE_TEST_SUITE_P(Margins, TextMarginTest,
                         testing::Values(MarginCase{"None", 0}, MarginCase{"Small (0.5 inch)", 36},
                                         MarginCase{"Normal (1 inch)", 72}, MarginCase{"Large (1.5 inch)", 108}),
                         [](const auto& info) { return std::to_string(static_cast<int>(info.param.points)); });

struct PageCase {
  std::string size, orientation;
  PageSize expected;
  friend void PrintTo(const PageCase& c, std::ostream* os) { *os << c.size << " " << c.orientation; }
};

class TextPageTest : public TextInputTest, public testing::WithParamInterface<PageCase> {};

TEST_P(TextPageTest, PageSizeAndOrientationHold) {
  converter.settings.set("pagesize", GetParam().size);
  converter.settings.set("page_orientation", GetParam().orientation);
  std::string content;
  for (int i = 0; i < 100; ++i) content += "line " + std::to_string(i) + "\n";
  const auto facts = test::read_pdf(convert("p.txt", content));
  // A second page is needed to show that the size holds beyond the first. A hundred lines take
  // about 2190 points, more than two of the tallest page here.
  ASSERT_GE(facts.pages, 2);
  for (const PageSize& size : facts.sizes) {
    EXPECT_NEAR(size.width, GetParam().expected.width, 0.01);
    EXPECT_NEAR(size.height, GetParam().expected.height, 0.01);
  }
  // Landscape has to come from swapped sides, 792 by 612 for Letter, and not from a rotation entry
  // on an upright page.
  EXPECT_EQ(facts.rotations, std::vector<int>(facts.pages, 0));
}

INSTANTIATE_TEST_SUITE_P(Pages, TextPageTest,
                         testing::Values(PageCase{"A4", "Portrait", {595.2756, 841.8898}},
                                         PageCase{"Letter", "Landscape", {792, 612}},
                                         PageCase{"A5", "Auto", {419.76, 595.44}}),
                         [](const auto& info) { return info.param.size + info.param.orientation; });

TEST_F(TextInputTest, DocIsRefusedWithAdviceAndLeavesNoFile) {
  const std::string doc = in.write("report.doc", "\xd0\xcf\x11\xe0 old binary");
  EXPECT_EQ(failure(doc),
            "DOC file conversion requires additional tools. Please convert DOC to DOCX first, or install antiword");
  EXPECT_TRUE(out.files().empty());
}

TEST_F(TextInputTest, WithoutPdfLayoutTheMessagesNameItsPackage) {
  // The converter already exists at this point, so the test relies on it looking up the backend
  // when it converts. The change stays within this test, as each has its own registry.
  registry->replace("pdf-layout", nullptr, "not found");
  const std::string text = in.write("a.txt", "text");
  const std::string rtf = in.write("a.rtf", "{\\rtf1 text}");
  EXPECT_EQ(failure(text),
            "libpangocairo-1.0-0 is required for text conversion. Install with: apt-get install libpangocairo-1.0-0");
  EXPECT_EQ(failure(rtf), "libpangocairo-1.0-0 is required for RTF conversion");
  EXPECT_TRUE(out.files().empty());
}

TEST_F(TextInputTest, AFileThatCannotBeReadGivesTheSystemsReason) {
  // Neither file is written, so reading fails while the layout backend is present. The message
  // joins the converter's own prefix, the system's reason and the full path in quotes.
  EXPECT_EQ(failure(in / "missing.txt"),
            "Error converting text file: No such file or directory: '" + in / "missing.txt" + "'");
  EXPECT_EQ(failure(in / "missing.rtf"),
            "Error converting RTF file: No such file or directory: '" + in / "missing.rtf" + "'");
  EXPECT_TRUE(out.files().empty());
}

}  // namespace
}  // namespace talvorin
