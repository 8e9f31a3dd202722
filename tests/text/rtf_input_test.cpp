// The RTF converter: stripped to its words, set with the layout's own margins.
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

class RtfInputTest : public testing::TestWithParam<RtfCase> {
 protected:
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

TEST_P(RtfInputTest, StripsToTheseParagraphs) {
  EXPECT_EQ(test::text_lines(test::pdf_raw_text(convert(GetParam().rtf))), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RtfInputTest,
    testing::Values(
        RtfCase{"HelloWorld", R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0 Hello\par World\par})", {"}Hello", "World", "}"}},
        RtfCase{"AGroupGoesWithItsText",
                R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0 Keep {\b gone} this\par})",
                {"}Keep this", "}"}},
        RtfCase{"OnlyParItselfBreaksALine", R"(\pard x\par5 y \partightenfactor0 z)", {"x", "y z"}},
        RtfCase{"EscapesUpperCaseAndMinusSignsStay",
                R"(A\'e9 \{b\} \\ \~ \Upper \li-360 end)",
                {R"(A\'e9 \ \\ \~ \Upper -360 end)"}},
        RtfCase{"BracesOutsideAStretchStay", "a } b { c", {"a } b { c"}},
        RtfCase{"ControlWordsEatOneLineEnd", "{\\rtf1\\ansi\r\n{\\fonttbl{\\f0 Arial;}}\r\n\\f0 <Hello> &\\par\r\nWorld}",
                {"}", "<Hello> &", "World}"}}),
    [](const testing::TestParamInfo<RtfCase>& info) { return info.param.name; });

TEST_F(RtfInputTest, KeepsTheLayoutsOwnMarginsWhateverTheSetting) {
  converter.settings.set("page_margins", std::string("None"));
  std::string rtf = R"({\rtf1{\fonttbl{\f0 Arial;}}\f0 )";
  for (int i = 0; i < 40; ++i)
    rtf += R"(words that fill the line until it wraps at the margin, again and again and again and again \par )";
  const auto pages = test::pdf_words(convert(rtf + "}"));
  ASSERT_GE(pages.size(), 2u);
  double left = 1e9, right = 0;
  for (const auto& page : pages) {
    EXPECT_NEAR(page.words.front().y_min, 72, 4);
    for (const auto& w : page.words) {
      left = std::min(left, w.x_min);
      right = std::max(right, w.x_max);
      EXPECT_LE(w.y_max, page.height - 72 + 0.5);
    }
  }
  EXPECT_NEAR(left, 72, 0.5);
  EXPECT_LE(right, pages[0].width - 72 + 0.5);
  EXPECT_GE(right, pages[0].width - 72 - 40);
}

}  // namespace
}  // namespace talvorin
