/*
 * Checks the text helpers that lie between a raw file and a page layout: dropping bad UTF-8,
 * splitting lines, reading files, escaping markup and adding paragraphs. The pure functions are
 * compared on literals, the file readers on files in a temporary folder, and the paragraph
 * functions against a document that only records its calls.
 */
#include "converter/text_reading.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "backends/api/pdf_layout.h"
#include "common/strings.h"
#include "support/test_support.h"

namespace talvorin {
namespace {

using testing::ElementsAre;

TEST(TextReadingTest, DropsInvalidUtf8AndKeepsValidSequences) {
  EXPECT_EQ(drop_invalid_utf8("caf\xc3\xa9"), "caf\xc3\xa9");
  // Each literal is split because a hex escape takes in every hex digit that follows: "\xffb"
  // would be one escape. The lead byte c3 is dropped alone, and the "c" after it survives.
  EXPECT_EQ(drop_invalid_utf8("a\xff" "b\xc3" "c"), "abc");
  EXPECT_EQ(drop_invalid_utf8("\xc0\xaf"), "");            // overlong
  EXPECT_EQ(drop_invalid_utf8("\xed\xa0\x80x"), "x");      // surrogate
  EXPECT_EQ(drop_invalid_utf8("\xf0\x9f\x98\x80"), "\xf0\x9f\x98\x80");
  EXPECT_EQ(drop_invalid_utf8("\xf4\x90\x80\x80"), "");    // above U+10FFFF
}

TEST(TextReadingTest, AllThreeLineEndsEndALine) {
  EXPECT_THAT(split_lines("a\r\nb\rc\nd"), ElementsAre("a", "b", "c", "d"));
  // An end at the very end of the text adds no empty line, but empty lines in between are kept.
  EXPECT_THAT(split_lines("a\n\n\nb\n"), ElementsAre("a", "", "", "b"));
  EXPECT_THAT(split_lines("a\r\rb"), ElementsAre("a", "", "b"));
}

TEST(TextReadingTest, FirstLinesStopAtTheCountAndEndLinesAsTheWholeFileDoes) {
  test::TempDir dir;
  const std::string file = dir.write("t.csv", "a\r\nb\rc\xff\n\nd\r");
  EXPECT_THAT(read_first_lines(file, 3), ElementsAre("a", "b", "c"));
  EXPECT_THAT(read_first_lines(file, 10), ElementsAre("a", "b", "c", "", "d"));
  EXPECT_THROW(read_first_lines(dir / "none.csv", 1), std::runtime_error);
}

TEST(TextReadingTest, EscapesAmpersandFirst) {
  // Were "<" replaced before "&", its "&lt;" would turn into "&amp;lt;". Text that already looks
  // escaped is escaped again, so "&amp;" becomes "&amp;amp;".
  EXPECT_EQ(escape_markup("a<&>b &amp; \"q\""), "a&lt;&amp;&gt;b &amp;amp; \"q\"");
  EXPECT_EQ(escape_attribute("a<&>b &amp; \"q\""), "a&lt;&amp;&gt;b &amp;amp; &quot;q&quot;");
}

// Stands in for a PDF layout by putting each call into one list, so a test can compare content and
// order together. Spaces go through std::to_string, which writes six decimals: 7.2 is recorded as
// "S:7.200000".
class RecordingDocument : public backends::FlowDocument {
 public:
  void add_paragraph(std::string_view markup) override { items.push_back("P:" + std::string(markup)); }
  void add_heading(int level, std::string_view markup) override {
    items.push_back("H" + std::to_string(level) + ":" + std::string(markup));
  }
  void add_space(double points) override { items.push_back("S:" + std::to_string(points)); }
  void build(const backends::PageHook&) override {}
  std::vector<std::string> items;
};

TEST(TextReadingTest, BlankLinesAddNothingAndEveryParagraphGetsItsSpace) {
  RecordingDocument doc;
  add_paragraphs_from_lines(doc, "one\r\n \t\n\n\ntwo <&>\r");
  EXPECT_THAT(doc.items, ElementsAre("P:one", "S:7.200000", "P:two &lt;&amp;&gt;", "S:7.200000"));
}

// A line break inside a paragraph sets the next line directly below; the space
// comes after the whole paragraph.
TEST(TextReadingTest, LinesOfAParagraphStandTogether) {
  RecordingDocument doc;
  add_paragraphs(doc, {"one\ntwo & more\n \t", "\n", "three"});
  EXPECT_THAT(doc.items, ElementsAre("P:one", "P:two &amp; more", "S:7.200000", "P:three", "S:7.200000"));
}

TEST(TextReadingTest, AnUnreadableFileGivesTheSystemsReasonAndPath) {
  try {
    read_text_file("/nonexistent/a.txt");
    // Reached only if nothing was thrown; FAIL records the failure and leaves the test.
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "No such file or directory: '/nonexistent/a.txt'");
  }
  test::TempDir dir;
  EXPECT_EQ(read_text_file(dir.write("x.txt", "ok\xfe")), "ok");
}

}  // namespace
}  // namespace talvorin
