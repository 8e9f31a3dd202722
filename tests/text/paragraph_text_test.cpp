/*
 * Feeds markup to append_paragraph_text and compares, byte for byte, what it adds to a string. A
 * single parameterized test runs every row of the table.
 */
#include "backends/pdf-layout/paragraph_text.h"

#include <gtest/gtest.h>

namespace talvorin::backends::layout {
namespace {

using namespace std::string_literals;

struct Case {
  const char* name;
  std::string markup;
  std::string shown;
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

class ParagraphTextTest : public testing::TestWithParam<Case> {};

TEST_P(ParagraphTextTest, ShowsWhatTheMarkupSays) {
  // Starting from a filled string shows that the call appends, and that leading blanks go even
  // after other text: " \t lead" adds "lead".
  std::string out = "before|";
  append_paragraph_text(GetParam().markup, out);
  EXPECT_EQ(out, "before|" + GetParam().shown);
}

// The s suffix keeps the bytes after the embedded NUL, and split literals such as "\x1b" "d" stop
// a hex escape from taking in the next letter. Entities are decoded once: &amp;amp; gives &amp;,
// while &quot; stays as written.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParagraphTextTest,
    testing::Values(
        Case{"Entities", "a &lt;b&gt; &amp;amp; &quot;", "a <b> &amp; &quot;"},
        Case{"WhiteSpaceCollapses", " \t lead  \t inner\r\nrun \n", "lead inner run"},
        Case{"OnlyWhiteSpace", " \t\r\n ", ""},
        Case{"ControlCharactersLeftOut", "a\0b\fc\x1b" "d\x7f" "e\vf"s, "abcdef"},
        Case{"ControlCharacterBetweenBlanks", "a \f b", "a b"},
        Case{"C1AndByteOrderMarkLeftOut", "\xef\xbb\xbf" "x\xc2\x85y\xc2\x9f", "xy"},
        Case{"LineSeparatorsAreWhiteSpace", "a\xe2\x80\xa8\xe2\x80\xa9" "b", "a b"},
        Case{"NoBreakSpaceKept", "a\xc2\xa0" "b", "a\xc2\xa0" "b"},
        Case{"NoncharactersLeftOut", "a\uFDD0\uFDEF\uFFFE\uFFFF\U0001FFFF\U0010FFFE" "b", "ab"},
        Case{"NeighboursOfNoncharactersKept", "\uFDCF\uFDF0\uFFFD\U0001FFFD\U00020000\uE000\U0010FFFD",
             "\uFDCF\uFDF0\uFFFD\U0001FFFD\U00020000\uE000\U0010FFFD"},
        Case{"InvalidBytesLeftOut", "ok\xff\xc3(\xed\xa0\x80!", "ok(!"},
        Case{"OtherScriptsKept", "Ωμέγα 中文 العربية", "Ωμέγα 中文 العربية"}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
}  // namespace talvorin::backends::layout
