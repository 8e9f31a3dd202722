// The JSON and XML converters: the Chromium listing, the line route, and what each
// says when it cannot convert.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "backends/api/html_renderer.h"
#include "converter/conversion_error.h"
#include "converter/pdf_converter.h"
#include "html/html_test_support.h"
#include "support/test_support.h"
#include "text/pdf_words.h"

namespace talvorin {
namespace {

using test::TempDir;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

const std::string kZoe = R"({"name": "Zoë", "tags": ["a", "b"], "empty": {}})";
// Two blanks per level, members in their original order, an empty object on one line and letters
// beyond ASCII left as they are.
const std::string kZoePrinted =
    "{\n  \"name\": \"Zoë\",\n  \"tags\": [\n    \"a\",\n    \"b\"\n  ],\n  \"empty\": {}\n}";

// The document of the Chromium route around the escaped text.
std::string listing_page(const std::string& title, const std::string& escaped) {
  // The tests compare the renderer's input with this text byte for byte, so a change to the page's
  // markup or styles in the converter has to be repeated here. The text must arrive escaped;
  // nothing is escaped here.
  return "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"UTF-8\">\n<style>\n"
         "body { font-family: Arial, sans-serif; padding: 20px; }\n"
         "pre { background-color: #f5f5f5; padding: 15px; border-radius: 5px; }\n"
         "pre { white-space: pre-wrap; overflow-wrap: break-word; }\n"
         "</style>\n</head>\n<body>\n<h1>" +
         title + "</h1>\n<pre>" + escaped + "</pre>\n</body>\n</html>\n";
}

// A JSON array that re-prints to `lines` lines: "[", the numbers, "]".
std::string json_of_lines(int lines) {
  // For 5 lines this gives [0,1,2]: the two brackets take a line each and the three numbers the
  // others.
  std::string json = "[";
  for (int i = 0; i < lines - 2; ++i) json += (i ? "," : "") + std::to_string(i);
  return json + "]";
}

// Holds a converter over a registry with chosen back-ends. A test calls use() first, then
// record_renderer() if it wants to see what the renderer is given, then convert() or failure().
// Input and output have folders of their own, so out.files() shows just what a conversion left
// behind.
class StructuredInputTest : public testing::Test {
 protected:
  // Builds a new registry each time, which also drops a recorder put into the former one; after a
  // second use() the recorder has to be set again.
  void use(const std::vector<std::string>& names) {
    registry = test::registry_with(names);
    converter = std::make_unique<PDFConverter>(registry);
  }
  // The recorder wraps the registered renderer and passes calls on, so a real PDF still comes out
  // and can be read. With a failure text the conversion fails with that text instead. A renderer
  // must be in the registry beforehand.
  test::RecordingRenderer& record_renderer(std::optional<std::string> failure = std::nullopt) {
    recorder = std::make_unique<test::RecordingRenderer>(registry->get<backends::HtmlRenderer>(), failure);
    // The registry gets a plain pointer of the interface type that get() asks for, while the
    // fixture keeps the ownership.
    registry->replace("html-renderer", static_cast<backends::HtmlRenderer*>(recorder.get()));
    return *recorder;
  }
  std::string convert(const std::string& name, const std::string& content) {
    return converter->convert_to_pdf(in.write(name, content), out.path());
  }
  std::string failure(const std::string& name, const std::string& content) {
    return test::conversion_failure(*converter, in.write(name, content), out.path());
  }
  // How far the word stands right of the listing's first line ("{" or "<root>").
  static double indent_of(const std::vector<test::PdfWord>& words, const std::string& text) {
    // Minus one means that the first line has not been met. Words before it, such as the title,
    // are passed over, so a title that shares a word with the listing cannot be measured by
    // mistake. The first match counts, and measuring the anchor itself gives 0.
    double left = -1;
    for (const auto& word : words) {
      if (left < 0 && (word.text == "{" || word.text == "<root>")) left = word.x_min;
      if (left >= 0 && word.text == text) return word.x_min - left;
    }
    ADD_FAILURE() << text << " not found";
    return -1;
  }

  std::shared_ptr<BackendRegistry> registry;
  std::unique_ptr<PDFConverter> converter;
  std::unique_ptr<test::RecordingRenderer> recorder;
  TempDir in, out;
};

// ---- JSON through Chromium

TEST_F(StructuredInputTest, JsonIsRePrintedIntoOnePreformattedBlock) {
  use({"pdf-pages", "html-renderer"});
  auto& renderer = record_renderer();
  const std::string pdf = convert("person.json", kZoe);
  ASSERT_EQ(renderer.calls.size(), 1u);
  EXPECT_EQ(renderer.calls[0].kind, "text");
  // The listing refers to no other files, so the renderer is given no folder to resolve them in.
  EXPECT_EQ(renderer.calls[0].options.base_folder, std::nullopt);
  EXPECT_EQ(renderer.calls[0].input, listing_page("JSON Document", kZoePrinted));

  EXPECT_THAT(test::text_lines(test::pdf_raw_text(pdf)),
              ElementsAre("JSON Document", "{", "\"name\": \"Zoë\",", "\"tags\": [", "\"a\",", "\"b\"", "],",
                          "\"empty\": {}", "}"));
  const auto words = test::pdf_words(pdf).at(0).words;
  // The depth of one level is measured, not assumed, since it depends on the font. The others are
  // compared with it: "a" stands two steps in, the closing bracket one and the last brace none.
  const double step = indent_of(words, "\"name\":");
  EXPECT_GT(step, 5);
  EXPECT_NEAR(indent_of(words, "\"tags\":"), step, 0.5);
  EXPECT_NEAR(indent_of(words, "\"a\","), 2 * step, 0.5);
  EXPECT_NEAR(indent_of(words, "],"), step, 0.5);
  EXPECT_NEAR(indent_of(words, "}"), 0, 0.5);
  EXPECT_EQ(test::read_pdf(pdf).info.at("Subject"), "Converted from .JSON");
}

// A long listing is printed in blocks of lines, wrapping only where a line may not
// fit (quicker for Chromium): its pages must hold the same words in the same places
// as those of the text in one block that wraps (glyphs may shift by a fraction of a
// point), with blank lines, a first line break, lines that wrap, tabs, wide
// characters, CR LF line ends and page breaks.
TEST_F(StructuredInputTest, LongListingPrintsLikeOneBlock) {
  // Without xml-parser the XML is printed as it stands, so the odd line breaks and blanks below
  // reach the page unchanged.
  use({"html-renderer"});
  std::string text = "\n<list>\n";
  for (int i = 0; i < 300; ++i) {
    // The items vary in length from 0 to 54 letters. Every fifth ends in CR LF and every eleventh
    // is followed by a blank line.
    text += "  <item n=\"" + std::to_string(i) + "\">" + std::string(i % 7 * 9, 'x') + "</item>" +
            (i % 5 ? "\n" : "\r\n") + (i % 11 ? "" : "\n");
    if (i % 13 == 0)
      text += "\t<note>" + std::string(i % 3 + 1, '\t') + "wraps" + std::string(i, 'w').insert(i / 2, " ") + "</note>\n";
    if (i % 17 == 0) text += "  <name>漢字とかなの名前、Ærø, naïve, Zoë 😀 漢字とかなの名前漢字とかなの</name>\n";
    // The last hundred items are each followed by an empty line or one of two blanks, so breaks
    // between blocks and pages also fall on such lines.
    if (i >= 200) text += i % 3 ? "\n" : "  \n";
  }
  text += "</list>\n";
  const std::string blocks = convert("long.xml", text);
  // The comparison page is escaped by hand, and angle brackets suffice because the text has no
  // ampersand. Its first line break is left out, as an HTML parser ignores one directly after
  // <pre>.
  std::string one_block;
  for (char c : text.substr(1)) one_block += c == '<' ? "&lt;" : c == '>' ? "&gt;" : std::string(1, c);
  const std::string single = out.path() + "/single.pdf";
  registry->get<backends::HtmlRenderer>()->render_text(listing_page("XML Document", one_block), single, {});

  const auto expected = test::pdf_words(single), got = test::pdf_words(blocks);
  // Fewer pages would hardly test page breaks. The equal page and word counts are asserted, not
  // just expected, because the loops index both lists together.
  ASSERT_GE(expected.size(), 5u);
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t page = 0; page < got.size(); ++page) {
    ASSERT_EQ(got[page].words.size(), expected[page].words.size()) << "page " << page + 1;
    for (std::size_t i = 0; i < got[page].words.size(); ++i) {
      const auto &g = got[page].words[i], &e = expected[page].words[i];
      EXPECT_EQ(g.text, e.text) << "page " << page + 1;
      EXPECT_NEAR(g.x_min, e.x_min, 0.5) << g.text << " on page " << page + 1;
      EXPECT_NEAR(g.y_min, e.y_min, 0.5) << g.text << " on page " << page + 1;
    }
  }
}

TEST_F(StructuredInputTest, MarkupInJsonStringsShowsAsText) {
  use({"html-renderer"});
  auto& renderer = record_renderer();
  const std::string pdf = convert("page.json", R"({"html": "<b>bold</b> & <script>x</script>"})");
  // Just the two angle brackets and the ampersand are replaced; quotes may stay in the text of an
  // element.
  EXPECT_THAT(renderer.calls.at(0).input,
              HasSubstr("<pre>{\n  \"html\": \"&lt;b&gt;bold&lt;/b&gt; &amp; &lt;script&gt;x&lt;/script&gt;\"\n}</pre>"));
  EXPECT_THAT(test::pdf_text(pdf), HasSubstr(R"("html": "<b>bold</b> & <script>x</script>")"));
}

TEST_F(StructuredInputTest, LongLinesWrapInsteadOfLeavingThePage) {
  use({"html-renderer"});
  // The 400 letters have no blank to break at, so the line has to be broken inside the word. That
  // "end" is still found shows that nothing behind it was cut off.
  const std::string pdf = convert("long.json", "[\"begin " + std::string(400, 'w') + " end\"]");
  const auto page = test::pdf_words(pdf).at(0);
  EXPECT_THAT(test::pdf_text(pdf), HasSubstr("end\""));
  for (const auto& word : page.words) EXPECT_LE(word.x_max, page.width) << word.text;
}

// In a long listing only lines that may not fit wrap: the widest lines left
// unwrapped (sixty of the widest letters, wide characters, emoji, tabs) stay whole,
// and a line of fifty wide characters wraps: everything stays inside the margins.
TEST_F(StructuredInputTest, UnwrappedLinesOfALongListingStayOnThePage) {
  use({"html-renderer"});
  auto repeated = [](const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
  };
  const std::vector<std::string> whole = {std::string(60, 'W'), std::string(60, 'm'), repeated("漢", 20),
                                          repeated("😀", 20), "\t\t\t\t" + std::string(28, 'W')};
  std::string text;
  // The five lines take turns, eight times each, and every one is followed by a line that must
  // wrap, so both kinds stand next to each other throughout the listing.
  for (int i = 0; i < 40; ++i) text += whole[i % whole.size()] + "\n" + repeated("漢", 50) + "\n";
  const std::string pdf = convert("wide.xml", text);

  const std::string printed = test::pdf_text(pdf);
  // Leading tabs are left out of the comparison because they show as space on the page, not as
  // characters.
  for (const auto& line : whole) EXPECT_THAT(printed, HasSubstr(line.substr(line.find_first_not_of('\t'))));
  // Unwrapped, it would shrink the whole page to fit instead.
  EXPECT_THAT(printed, Not(HasSubstr(repeated("漢", 50))));
  // 15 mm in points: 15 / 25.4 * 72 is about 42.5.
  const double margin = 15 / 25.4 * 72;
  for (const auto& page : test::pdf_words(pdf))
    for (const auto& word : page.words) EXPECT_LE(word.x_max, page.width - margin) << word.text;
}

// ---- JSON failures and the line route

struct JsonRoute {
  // One way of setting JSON: the back-ends that lead to it and the words its error messages begin
  // with. The name becomes part of the test's name.
  const char* name;
  std::vector<std::string> backends;
  std::string prefix;
};

// GoogleTest finds this by argument lookup and prints the route's name in its messages in place of
// the raw bytes of the struct.
void PrintTo(const JsonRoute& c, std::ostream* out) { *out << c.name; }

class JsonSyntaxErrorTest : public StructuredInputTest, public testing::WithParamInterface<JsonRoute> {};

TEST_P(JsonSyntaxErrorTest, NamesTheLineAndColumn) {
  use(GetParam().backends);
  // Lines and columns count from 1. In the third line, two blanks, "b" with its quotes and another
  // blank fill columns 1 to 6, so the 2 that stands where a colon belongs is at 7.
  EXPECT_EQ(failure("broken.json", "{\n  \"a\": 1,\n  \"b\" 2\n}"),
            GetParam().prefix + "Expecting ':' after the member name at line 3, column 7");
  EXPECT_TRUE(out.files().empty());
}

// The first route has pdf-layout as well, so its prefix shows that a syntax error is reported
// there and not handed on to the lines.
INSTANTIATE_TEST_SUITE_P(Routes, JsonSyntaxErrorTest,
                         testing::Values(JsonRoute{"Chromium", {"html-renderer", "pdf-layout"}, "Error converting JSON: "},
                                         JsonRoute{"Lines", {"pdf-layout"}, "Error converting JSON file: "}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StructuredInputTest, AFailingRendererIsReportedWithoutTryingTheLines) {
  // pdf-layout is present, so a fallback would be possible; a renderer that is there but fails
  // must still end the conversion with its own message.
  use({"html-renderer", "pdf-layout"});
  record_renderer("renderer broke");
  EXPECT_EQ(failure("a.json", "{}"), "Error converting JSON: renderer broke");
  EXPECT_EQ(failure("a.xml", "<a/>"), "Error converting XML: renderer broke");
  EXPECT_TRUE(out.files().empty());
}

TEST_F(StructuredInputTest, LinesRouteShowsTheFirst200LinesUnindented) {
  use({"pdf-layout"});
  converter->settings.set("pagesize", std::string("Letter"));
  converter->settings.set("page_margins", std::string("Large (1.5 inch)"));
  // The array has 346 numbers. With "[" set behind the member name, its closing bracket and the
  // two braces, that makes 350 lines, well over the 200 shown.
  const std::string pdf = convert("numbers.json", "{\"list\": " + json_of_lines(348) + "}");  // 350 lines printed
  const auto pages = test::pdf_words(pdf);
  // Letter is 612 points wide, and 1.5 inches are 108 points.
  EXPECT_NEAR(pages.at(0).width, 612, 0.5);
  EXPECT_NEAR(pages.at(0).words.at(0).x_min, 108, 2);
  const auto lines = test::text_lines(test::pdf_raw_text(pdf));
  ASSERT_EQ(lines.size(), 201u) << "the title and 200 lines";
  EXPECT_EQ(lines[0], "JSON Document");
  EXPECT_EQ(lines[1], "{");
  EXPECT_EQ(lines[2], "\"list\": [");
  EXPECT_EQ(lines[200], "197,");
  for (const auto& page : pages) {
    double line_y = -1;
    for (const auto& word : page.words) {
      // A step of more than one point in height marks a new line, whose first word must stand at
      // the margin. The start value of -1 makes the first word on a page count as such.
      if (std::abs(word.y_min - line_y) > 1) {
        EXPECT_NEAR(word.x_min, 108, 2) << word.text << " begins a line indented";
      }
      line_y = word.y_min;
    }
  }
}

TEST_F(StructuredInputTest, ChromiumShowsAllLines) {
  use({"html-renderer"});
  const auto lines = test::text_lines(test::pdf_raw_text(convert("numbers.json", json_of_lines(350))));
  ASSERT_EQ(lines.size(), 351u) << "the title and 350 lines";
  EXPECT_EQ(lines[349], "347");
  EXPECT_EQ(lines[350], "]");
}

// ---- XML

TEST_F(StructuredInputTest, XmlIsReSerialisedByTheParser) {
  use({"html-renderer", "xml-parser"});
  auto& renderer = record_renderer();
  const std::string pdf = convert("one-line.xml", "<?xml version=\"1.0\"?><root><a>x &#60; y</a><b/></root>");
  // The parser drops the declaration and indents by two blanks. The character reference stays a
  // reference, and escaping its ampersand gives "&amp;#60;", so the page shows "&#60;" as in the
  // source.
  EXPECT_EQ(renderer.calls.at(0).input,
            listing_page("XML Document", "&lt;root&gt;\n  &lt;a&gt;x &amp;#60; y&lt;/a&gt;\n  &lt;b/&gt;\n&lt;/root&gt;\n"));
  EXPECT_THAT(test::text_lines(test::pdf_raw_text(pdf)),
              ElementsAre("XML Document", "<root>", "<a>x &#60; y</a>", "<b/>", "</root>"));
  const auto words = test::pdf_words(pdf).at(0).words;
  // Words end at blanks, so "<a>x" is the first word of its line and stands for the line's indent.
  EXPECT_GT(indent_of(words, "<a>x"), 5);
  EXPECT_NEAR(indent_of(words, "<b/>"), indent_of(words, "<a>x"), 0.5);
  EXPECT_NEAR(indent_of(words, "</root>"), 0, 0.5);
}

TEST_F(StructuredInputTest, XmlExternalEntityShowsAsTheReference) {
  use({"html-renderer", "xml-parser"});
  const std::string secret = in.write("secret.txt", "TOP-SECRET-CONTENT");
  const std::string text = test::pdf_text(convert(
      "entity.xml", "<!DOCTYPE r [<!ENTITY s SYSTEM \"file://" + secret + "\">]>\n<r>before &s; after</r>"));
  // The text around the reference is still there, so the entity was left unexpanded and did not
  // make the conversion fail.
  EXPECT_THAT(text, HasSubstr("before &s; after"));
  EXPECT_THAT(text, Not(HasSubstr("TOP-SECRET")));
}

TEST_F(StructuredInputTest, MalformedXmlFailsWithTheParserAndPrintsAsTextWithout) {
  use({"html-renderer", "xml-parser"});
  // The closing tag of b ends in column 10, and the parser reports the position behind it.
  EXPECT_EQ(failure("bad.xml", "<r><a></b></r>"),
            "Error converting XML: Opening and ending tag mismatch: a line 1 and b, line 1, column 11");
  use({"html-renderer"});
  // Set after the second use(), which has built a registry with the plain renderer again.
  auto& renderer = record_renderer();
  const std::string content = "<r>\r\n<a></b>\t&amp;</r>";
  convert("bad.xml", content);
  // Unparsed text keeps its CR LF and tab, and an entity already in it is escaped once more, so
  // that the page shows the file's own characters.
  EXPECT_EQ(renderer.calls.at(0).input, listing_page("XML Document", "&lt;r&gt;\r\n&lt;a&gt;&lt;/b&gt;\t&amp;amp;&lt;/r&gt;"));
}

TEST_F(StructuredInputTest, XmlLinesRouteSetsTheFileUnparsed) {
  use({"pdf-layout", "xml-parser"});
  // The file has 201 lines: three here, the second of them blank, and 198 below. The unclosed
  // element would be an error if this route used the parser that is registered.
  std::string content = "<not-closed>\n\n   <a>1 &amp; &#60;</a>\n";
  for (int i = 4; i <= 201; ++i) content += "<line>" + std::to_string(i) + "</line>\n";
  const auto lines = test::text_lines(test::pdf_raw_text(convert("file.xml", content)));
  ASSERT_EQ(lines.size(), 200u) << "the title and 199 of the first 200 lines, the blank one left out";
  EXPECT_EQ(lines[0], "XML Document");
  EXPECT_EQ(lines[1], "<not-closed>");
  EXPECT_EQ(lines[2], "<a>1 &amp; &#60;</a>");
  EXPECT_EQ(lines[199], "<line>200</line>");
}

// ---- Without the back-ends a route needs

TEST_F(StructuredInputTest, WithoutRendererAndLayoutEachNamesTheLayoutPackage) {
  // The XML parser is present and makes no difference: what is missing is something to set pages
  // with, and the message proposes the layout package for both formats.
  use({"xml-parser", "pdf-pages"});
  EXPECT_EQ(failure("a.json", "{}"),
            "libpangocairo-1.0-0 is required for JSON conversion. Install with: apt-get install libpangocairo-1.0-0");
  EXPECT_EQ(failure("a.xml", "<a/>"),
            "libpangocairo-1.0-0 is required for XML conversion. Install with: apt-get install libpangocairo-1.0-0");
  EXPECT_TRUE(out.files().empty());
}

}  // namespace
}  // namespace talvorin
