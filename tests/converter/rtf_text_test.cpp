// The RTF reader: which text of a document reaches the page, and how.
#include "converter/rtf_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "converter/text_reading.h"
#include "support/test_support.h"

namespace talvorin {
namespace {

using testing::ElementsAre;

struct Case {
  const char* name;
  std::string rtf;
  std::vector<std::string> paragraphs;
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

class RtfTextTest : public testing::TestWithParam<Case> {};

TEST_P(RtfTextTest, ReadsTheseParagraphs) { EXPECT_EQ(rtf_paragraphs(GetParam().rtf), GetParam().paragraphs); }

const std::string kFontTable = R"({\fonttbl{\f0\froman\fcharset0 Times;}{\f1\fswiss\fcharset204 Arial Cyr;}{\f2\fcharset2 Symbol;}})";

INSTANTIATE_TEST_SUITE_P(
    Cases, RtfTextTest,
    testing::Values(
        Case{"HelloWorld", R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0 Hello\par World\par})", {"Hello", "World"}},
        Case{"FormattingGroupsKeepTheirText", R"({\rtf1 Keep {\b bold {\i and italic}} words\par})",
             {"Keep bold and italic words"}},
        Case{"TablesInfoAndStarredDestinationsAreSkipped",
             R"({\rtf1\ansi{\colortbl;\red0\green0\blue0;}{\stylesheet{\s0 Normal;}}{\info{\title T}{\author A}})"
             R"({\*\generator Writer;}{\*\unknowndest some words}{\header Running head\par}{\footerr Foot\par})"
             R"({\pict\pngblip 89504e47}{\field{\*\fldinst HYPERLINK "x"}{\fldrslt linked}} body\par})",
             {"linked body"}},
        Case{"FootnotesFollowTheBody",
             R"({\rtf1 Text{\super\chftn}{\*\footnote\pard{\super\chftn} First note.\par second line}. More{\super\chftn})"
             R"({\footnote {\super\chftn} Other.}\par End.\par})",
             {"Text[1]. More[2]", "End.", "[1] First note.", "second line", "[2] Other."}},
        Case{"HexEscapesInTheDocumentsCodePage", R"({\rtf1\ansi caf\'e9 \'93q\'94 \'80})", {"café “q” €"}},
        Case{"AnsiCodePage1251", R"({\rtf1\ansi\ansicpg1251 \'cf\'f0\'e8\'e2\'e5\'f2})", {"Привет"}},
        Case{"AnsiCodePage1250", R"({\rtf1\ansi\ansicpg1250 \'b9\'9e})", {"ąž"}},
        Case{"AnsiCodePage1253", R"({\rtf1\ansi\ansicpg1253 \'e1\'e2})", {"αβ"}},
        Case{"DosAndMacCodePages", R"({\rtf1\pc \'81\'9b{\pca \'9b}{\mac \'8e}})", {"ü¢øé"}},
        Case{"DoubleByteCodePage", R"({\rtf1\ansi\ansicpg932 \'82\'a0\'82\'a2})", {"あい"}},
        Case{"TheFontsCharsetDecidesOverTheDocuments",
             "{\\rtf1\\ansi\\ansicpg1252" + kFontTable + R"(\f0 caf\'e9 {\f1 \'e4\'e0} \f1 \'e4\'e0\plain  \'e4})",
             {"café да да ä"}},
        Case{"UnknownCodePagesReadAs1252", R"({\rtf1\ansi\ansicpg1 \'e9{\ansicpg99999 \'e8}\ansicpg1252 \'ea})", {"éèê"}},
        Case{"FontCodePageWord", R"({\rtf1{\fonttbl{\f0\cpg1253 Greek;}}\f0 \'e1\'e2})", {"αβ"}},
        Case{"UnicodeWithFallbacks", R"({\rtf1 \u8364?, \u-10916?, \u-10179?\u-8704?, \u20013\'3f.})", {"€, 한, 😀, 中."}},
        Case{"FallbackCountsCharactersAndEscapes", R"({\rtf1 {\uc2\u233 xxy}{\uc1\u233\'e9z}{\uc0\u233 e}\u233 ab})",
             {"éyézéeéb"}},
        Case{"FallbackEndsAtABraceAndUcIsScoped", R"({\rtf1 {\uc3\u233 x}y{\uc2 a}\u252 zw})", {"éyaüw"}},
        Case{"ControlSymbols", R"({\rtf1 a\~b\_c\-d \{e\} \\f})", {"a\u00A0b\u2011cd {e} \\f"}},
        Case{"BreaksAndTabs", R"({\rtf1 a\line b\tab c\page d\sect e\par\par\par f\
g})",
             {"a\nb\tc", "d", "e", "f", "g"}},
        Case{"TableRowsAreParagraphsWithTabbedCells",
             R"({\rtf1\trowd\cellx100\cellx200\pard\intbl A\cell B b\cell\row\trowd\cellx100 C\cell\row after\par})",
             {"A\tB b\t", "C\t", "after"}},
        Case{"NamedPunctuation", R"({\rtf1 \emdash\endash\lquote x\rquote\ldblquote y\rdblquote\bullet})", {"—–‘x’“y”•"}},
        Case{"HiddenTextIsLeftOut", R"({\rtf1 shown {\v hidden} more \v gone\v0  end})", {"shown  more  end"}},
        Case{"ListMarkersKeptSymbolFontBulletsShowAsBullets",
             "{\\rtf1" + kFontTable +
                 R"({\listtext\pard\plain\f2 \'b7\tab}One\par{\listtext\pard\plain \u61589\'3f\tab}Two\par{\listtext 3.\tab}Three\par})",
             {"•\tOne", "•\tTwo", "3.\tThree"}},
        Case{"BinaryDataMayHoldBraces", "{\\rtf1 a{\\pict\\bin4 }{\\\\}b\\bin3 {}\\c}", {"abc"}},
        Case{"RawUtf8WhenTheWholeFileIsUtf8", "{\\rtf1 caf\xC3\xA9 \\u233\xC3\xA9x}", {"café éx"}},
        Case{"ACharacterCutByAControlSymbolOrBinaryData", "{\\rtf1 a\\\xC3\xA9" "b\\bin1 \xC3\xA9" "c}", {"abc"}},
        Case{"RawBytesInTheCodePageOtherwise", "{\\rtf1\\ansi\\ansicpg1251 \xCF\xF0\xE8 caf\xC3}", {"При cafГ"}},
        Case{"ATruncatedFileKeepsWhatItHas", R"({\rtf1 Hello {\b bold {\i deep)", {"Hello bold deep"}},
        Case{"NothingAfterTheDocumentsGroup", R"({\rtf1 a}b}}{c})", {"a"}},
        Case{"HugeParametersSaturate", R"({\rtf1 a\u99999999999 ?b{\uc99999999\u233 cd} e\bin99999999999 f})", {"abé e"}},
        Case{"LongControlWordsAndUpperCase", "{\\rtf1 \\" + std::string(100, 'x') + " x\\mmathPr y}", {"xy"}},
        Case{"ByteOrderMarkAndSpaceBeforeTheGroup", "\xEF\xBB\xBF \r\n{\\rtf1 a}", {"a"}},
        Case{"NotRtfIsPlainText", "plain\r\n\r\nlines {\\b not} \\par\n", {"plain", "lines {\\b not} \\par"}}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(RtfTextDepthTest, DeepGroupsKeepTheirTextAndHostileDepthsAreBounded) {
  auto nested = [](int depth) {
    return "{\\rtf1 before " + std::string(depth, '{') + "deep" + std::string(depth, '}') + " after}";
  };
  EXPECT_THAT(rtf_paragraphs(nested(500)), ElementsAre("before deep after"));
  EXPECT_THAT(rtf_paragraphs(nested(100000)), ElementsAre("before  after"));
  EXPECT_THAT(rtf_paragraphs("{\\rtf1 x" + std::string(1000000, '{')), ElementsAre("x"));
}

// A word processor's own file: every word is there, nothing of its tables is.
TEST(RtfTextFixtureTest, AWordProcessorsFileReadsAsItsPages) {
  const auto paragraphs = rtf_paragraphs(test::read_file(test::fixture("text/letter.rtf")));
  EXPECT_THAT(paragraphs,
              ElementsAre("\tQuarterly Letter", "Dear readers, this is bold news and quiet italics in one paragraph.[1]",
                          "\tNames from abroad", "Umlauts ÄÖÜ äöü, café, señor, “curly quotes” and the price 12 €.",
                          "Greek: καλημέρα. Cyrillic: Привет.", "First line\nsecond line\tafter a tab",
                          " •\tFirst point", " •\tSecond point", "Fruit\tPrice\t", "Apple\t1.20 €\t",
                          "Pear\t0.95 €\t", "Closing line of the letter.", "[1]\tA footnote about the news."));
}

// A fuzzer's find: a control symbol took the first byte of a character of a UTF-8
// file, and the reader stood still on the rest. It reads on to the end.
TEST(RtfTextFixtureTest, AByteOrderMarkAfterABackslashIsPassed) {
  const auto paragraphs = rtf_paragraphs(test::read_file(test::fixture("text/control-symbol-in-utf8.rtf")));
  EXPECT_THAT(paragraphs, ElementsAre(testing::EndsWith("café and € too.\nA line break stays inside its paragraph.")));
}

// Whatever the bytes, the reader ends and gives UTF-8: cut and damaged copies of
// the fixture.
TEST(RtfTextFixtureTest, CutAndDamagedCopiesReadAsUtf8) {
  const std::string rtf = test::read_file(test::fixture("text/letter.rtf"));
  auto valid = [](const std::vector<std::string>& paragraphs) {
    return std::all_of(paragraphs.begin(), paragraphs.end(), [](const auto& p) { return drop_invalid_utf8(p) == p; });
  };
  for (std::size_t cut = 0; cut < rtf.size(); cut += 7) ASSERT_TRUE(valid(rtf_paragraphs(rtf.substr(0, cut)))) << cut;
  std::mt19937 random(20240);
  const char kNasty[] = {'{', '}', '\\', '\'', '*', '-', '9', ' ', '\x80', '\xff', 'u', 'b'};
  for (int round = 0; round < 300; ++round) {
    std::string damaged = rtf;
    for (int k = 0; k < 8; ++k)
      damaged[std::uniform_int_distribution<std::size_t>(0, damaged.size() - 1)(random)] =
          kNasty[std::uniform_int_distribution<std::size_t>(0, sizeof kNasty - 1)(random)];
    ASSERT_TRUE(valid(rtf_paragraphs(damaged))) << round;
  }
}

}  // namespace
}  // namespace talvorin
