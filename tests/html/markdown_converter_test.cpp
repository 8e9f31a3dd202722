// The Markdown converter module: the HTML it makes of each extended syntax.
#include <gtest/gtest.h>

#include "backends/api/markdown_converter.h"
#include "support/test_support.h"

namespace talvorin {
namespace {

// One row of the syntax table: Markdown to convert, and pieces of HTML that must or must not turn
// up anywhere in the result. The pieces are checked separately, so their order in a row does not
// matter.
struct Case {
  const char* name;
  const char* markdown;
  // Matched byte for byte, so line breaks and attribute order inside a piece count. For the link
  // with {.class #id} the expected tag has id and class ahead of href and title.
  std::vector<std::string> present;
  // Mostly traces of syntax that should have been consumed, such as "{" or "markdown=". A present
  // piece alone would not notice them left elsewhere in the output. The default lets a row end
  // after its present pieces.
  std::vector<std::string> absent = {};
};

// Shows the case by name in GoogleTest's output instead of as a dump of the struct.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// Several rows pair a syntax with its near miss. HTML becomes an abbreviation, but HTMLX and HTML
// in a code span do not; in "R&D" the R does, since the ampersand ends the word. An attribute list
// must touch its element: "*soft*{.quiet}" gets the class, while "*y* {#not}" keeps its braces as
// text. In the same way markdown="1" turns on conversion inside an element, markdown="0" keeps the
// content raw, and both lose the attribute, except within scripts, comments and code blocks, where
// the text stays as written.
const Case kCases[] = {
    {"PipeTable", "| Fruit | Price |\n|:------|------:|\n| Apple | 1.20 |\n",
     {"<table>", "<th align=\"left\">Fruit</th>", "<td align=\"right\">1.20</td>"}},
    {"FencedCodeHasOnlyALanguageClass", "```python\nif a < b:\n    pass\n```\n",
     {"<pre><code class=\"language-python\">if a &lt; b:\n    pass\n</code></pre>"}, {"style="}},
    {"FencedCodeWithAttributeList", "``` {.ruby #example}\nputs 1\n```\n", {"<code class=\"language-ruby\">puts 1"}},
    {"Footnotes", "Text with a note[^n].\n\n[^n]: The note itself.\n",
     {"<sup class=\"footnote-ref\"><a href=\"#fn-n\"", "<section class=\"footnotes\"", "<li id=\"fn-n\">",
      "The note itself."}},
    {"DefinitionList", "Apple\n:   A red fruit\n    that grows on trees\n: A company\n\nOrange\n\n:   A citrus fruit\n",
     {"<dl>\n<dt>\nApple\n</dt>\n<dd>\nA red fruit\nthat grows on trees\n</dd>\n<dd>\nA company\n</dd>\n",
      "<dt>\nOrange\n</dt>\n<dd>\nA citrus fruit\n</dd>\n</dl>"},
     {"<p>Apple", ": A company"}},
    {"DefinitionWithMarkup", "*Term*\n: **bold** definition\n", {"<dt>\n<em>Term</em>\n</dt>", "<dd>\n<strong>bold</strong> definition\n</dd>"}},
    {"Abbreviations", "The HTML and CSS specs. HTMLX is no use of it.\n\n`HTML` in code\n\n*[HTML]: Hyper Text Markup Language\n",
     {"The <abbr title=\"Hyper Text Markup Language\">HTML</abbr> and CSS", "HTMLX is", "<code>HTML</code>"},
     {"*[HTML]"}},
    {"AbbreviationTitleIsEscaped", "Use R&D.\n\n*[R]: \"Research\" <b>\n",
     {"<abbr title=\"&quot;Research&quot; &lt;b&gt;\">R</abbr>&amp;D"}},
    {"HeadingAttributes", "## Setup {#setup .wide}\n", {"<h2 id=\"setup\" class=\"wide\">\nSetup\n</h2>"}, {"{#setup"}},
    {"ParagraphAttributes", "A note.\n{: .note title=\"a 'quoted' value\" }\n",
     {"<p class=\"note\" title=\"a 'quoted' value\">\nA note.\n</p>"}, {"{:"}},
    {"NotAnAttributeList", "Braces {like this} stay.\n", {"<p>Braces {like this} stay.</p>"}},
    {"MarkdownInsideHtmlBlock", "<div class=\"box\" markdown=\"1\">\n*inside* the **box**\n\n- one\n- two\n</div>\n",
     {"<div class=\"box\">\n<p><em>inside</em> the <strong>box</strong></p>", "<li>one</li>", "</ul>\n</div>"},
     {"markdown="}},
    {"MarkdownInsideSpanElement", "<p markdown=\"1\">some *words*</p>\n", {"<p>some <em>words</em></p>"}},
    {"RawHtmlPassesThrough", "<div class=\"raw\">\n*not Markdown*\n</div>\n\nText with <span style=\"color:red\">red</span> and <script>var a = 1;</script>\n",
     {"<div class=\"raw\">\n*not Markdown*\n</div>", "<span style=\"color:red\">red</span>", "<script>var a = 1;</script>"}},
    {"StrikethroughAndAutolink", "~~old~~ see https://example.org\n",
     {"<del>old</del>", "<a href=\"https://example.org\">https://example.org</a>"}},
    // Attribute lists on inline elements and reference definitions.
    {"LinkAttributes", "[a link](/url \"title\"){.class #id}\n",
     {"<a id=\"id\" class=\"class\" href=\"/url\" title=\"title\">a link</a>"}, {"{", "}"}},
    {"ImageAttributes", "![an image](/img.png){.class #id}\n",
     {"<img id=\"id\" class=\"class\" src=\"/img.png\" alt=\"an image\" />"}, {"{", "}"}},
    {"EmphasisAndCodeSpanAttributes", "*soft*{.quiet}, **loud**{#shout} and `x < y`{: .c lang=c}\n",
     {"<em class=\"quiet\">soft</em>", "<strong id=\"shout\">loud</strong>", "<code class=\"c\" lang=\"c\">x &lt; y</code>"},
     {"{", "}"}},
    {"QuotedValuesAndNestedElements", "[*x*{.inner}](/u){title='a \"b\"' data-n=1}\n",
     {"<a title=\"a &quot;b&quot;\" data-n=\"1\" href=\"/u\"><em class=\"inner\">x</em></a>"}, {"{", "}"}},
    {"ReferenceDefinitionAttributes",
     "See [the page][refid] and ![pic][img], [again][refid].\n\n[refid]: /path (Title) { .class #ref }\n[img]: </p q.png> {width=40}\n",
     {"<a id=\"ref\" class=\"class\" href=\"/path\" title=\"Title\">the page</a>",
      "<img width=\"40\" src=\"/p%20q.png\" alt=\"pic\" />", "title=\"Title\">again</a>"},
     {"{", "}", "[refid]", "talvorinref"}},
    {"ListsAfterABlankAreText", "[x](/u) {.not} and *y* {#not}\n", {"</a> {.not} and <em>y</em> {#not}"}},
    {"InlineListsAndAbbreviationsInTableCells", "| Term | Link |\n|---|---|\n| HTML | [x](/u){.c} *e*{#e} |\n\n*[HTML]: Markup\n",
     {"<td><abbr title=\"Markup\">HTML</abbr></td>", "<td><a class=\"c\" href=\"/u\">x</a> <em id=\"e\">e</em></td>"},
     {"{", "}"}},
    {"ListsInsideAnImageDescriptionGo", "![*a*{.x} b](/i.png)\n", {"<img src=\"/i.png\" alt=\"a b\" />"}, {"{", "talvorin"}},
    // Markdown inside HTML, at any depth.
    {"TableCells",
     "<table>\n<tr>\n<td markdown=\"1\">_emphasis_ and **strong**</td>\n<td markdown=\"span\">`code`</td><td>_raw_</td>\n</tr>\n</table>\n",
     {"<td><em>emphasis</em> and <strong>strong</strong></td>", "<td><code>code</code></td><td>_raw_</td>"},
     {"markdown=", "_emphasis_"}},
    {"IndentedCells", "<table>\n  <tr>\n    <td markdown=\"1\">\n      _indented_\n    </td>\n  </tr>\n</table>\n",
     {"    <td><em>indented</em></td>"}, {"markdown=", "<pre>", "_indented_"}},
    {"ListItems", "<ul>\n<li markdown=\"1\">*one*</li>\n<li markdown='1'>[two](/t)</li>\n</ul>\n",
     {"<li><em>one</em></li>", "<li><a href=\"/t\">two</a></li>"}, {"markdown="}},
    {"DivInsideMarkdownDiv",
     "<div class=\"outer\" markdown=\"1\">\n# Title\n\n  <div class=\"inner\" markdown=\"1\">\n  *inner* text\n  </div>\n</div>\n",
     {"<div class=\"outer\">\n<h1>Title</h1>", "<div class=\"inner\">\n<p><em>inner</em> text</p>\n</div>"}, {"markdown="}},
    {"DivInsideRawDiv", "<div class=\"raw\">\n<div markdown=\"block\">\n- item\n</div>\n*as written*\n</div>\n",
     {"<div class=\"raw\">\n<div>\n<ul>\n<li>item</li>", "*as written*\n</div>"}, {"markdown="}},
    {"MarkdownZeroKeepsTheContent", "<div markdown=\"0\">\n*raw*\n</div>\n", {"<div>\n*raw*\n</div>"}, {"markdown="}},
    {"UnclosedElementLosesOnlyTheAttribute", "<div id=\"d\" markdown=\"1\">\n*x*\n", {"<div id=\"d\">"}, {"markdown="}},
    {"AnyLetterCase", "<DIV Markdown=\"1\">\n*x*\n</DIV>\n", {"<DIV>\n<p><em>x</em></p>\n</DIV>"}, {"arkdown="}},
    {"RawTextAndCommentsStayAsWritten",
     "<div>\n<script>var s = '<div markdown=\"1\">';</script>\n<!-- <p markdown=\"1\">*c*</p> -->\n</div>\n",
     {"<script>var s = '<div markdown=\"1\">';</script>\n<!-- <p markdown=\"1\">*c*</p> -->"}},
    {"CodeBlocksKeepExtraSyntax", "```\n*[X]: not a definition\nTerm\n: not a definition\n<div markdown=\"1\">\n```\n",
     {"*[X]: not a definition\nTerm\n: not a definition\n&lt;div markdown=&quot;1&quot;&gt;"}},
};

// GoogleTest builds a new fixture for each row, so each conversion starts with its own registry
// and no state carries over from the row before.
class MarkdownConverterTest : public testing::TestWithParam<Case> {
 protected:
  std::shared_ptr<BackendRegistry> registry = test::registry_with({"markdown-converter"});
};

TEST_P(MarkdownConverterTest, MakesTheHtmlOfTheSyntax) {
  auto* converter = registry->get<backends::MarkdownConverter>();
  // ASSERT leaves the test here, before the null pointer would be used, and the load error tells
  // why the module is not available.
  ASSERT_NE(converter, nullptr) << registry->load_error("markdown-converter");
  const std::string html = converter->to_html(GetParam().markdown);
  // EXPECT rather than ASSERT, so one run reports all the wrong pieces of a row, each with the
  // full HTML to compare against.
  for (const auto& part : GetParam().present) EXPECT_NE(html.find(part), std::string::npos) << part << "\nin:\n" << html;
  for (const auto& part : GetParam().absent) EXPECT_EQ(html.find(part), std::string::npos) << part << "\nin:\n" << html;
}

// The generator puts the row's name in place of its index, as in
// Syntax/MarkdownConverterTest.MakesTheHtmlOfTheSyntax/PipeTable. Names must therefore be unique
// and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Syntax, MarkdownConverterTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Gives an empty string when times is zero or less.
std::string repeat(const std::string& part, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += part;
  return out;
}

// Hostile Markdown converts without using up the stack or time: deep and unclosed
// marked elements, and the syntaxes read by pattern on very long lines.
TEST(MarkdownConverterHostileTest, DeepNestingAndLongLinesConvert) {
  auto registry = test::registry_with({"markdown-converter"});
  auto* converter = registry->get<backends::MarkdownConverter>();
  ASSERT_NE(converter, nullptr);
  // Builds balanced input: depth 2 gives two opening lines, "*deep*", then two closing lines.
  auto nested = [&](int depth) {
    return converter->to_html(repeat("<div markdown=\"1\">\n", depth) + "*deep*\n" + repeat("</div>\n", depth));
  };
  // Twenty levels are within the bound, so the innermost text is still converted to a paragraph
  // with emphasis.
  EXPECT_NE(nested(20).find("<p><em>deep</em></p>"), std::string::npos);
  // At 5000 levels the innermost text is no longer converted, but the markdown attributes have to
  // go at all depths, including those past the bound. Following each level with a recursive call
  // and no limit could exhaust the stack.
  const std::string deep = nested(5000);
  EXPECT_EQ(deep.find("markdown="), std::string::npos);
  EXPECT_NE(deep.find("*deep*"), std::string::npos);  // below the bound, as written
  // Without closing tags, a search from each opening tag to the end of the input would pass about
  // 50000 * 50000 / 2 = 1.25 billion tags, so this input shows quadratic work as a very slow test.
  const std::string unclosed = converter->to_html(repeat("<div markdown=\"1\">\n", 50000));
  EXPECT_EQ(unclosed.find("markdown="), std::string::npos);
  // 1 << 20 is 1,048,576 characters. A pattern matcher that recurses once per character would need
  // about a million stack frames for it.
  const std::string long_line(1 << 20, 'a');
  // The long run sits in turn in an abbreviation's name, a reference label, a heading, a
  // paragraph's attribute list, a link's attribute list and a raw tag, so each of these patterns
  // meets it. The check asks just for some output, because the failures looked for are a crash or
  // a conversion that does not finish; what the HTML should be is left to the table above.
  for (const std::string& markdown :
       {"*[" + long_line + "]: x\n", "[" + long_line + "]: /u {.c}\n", "# " + long_line + " {#id}\n",
        "text\n{: " + long_line + "}\n", "[a](/u){" + long_line + "}\n", "<div " + long_line + " markdown=1>\n"})
    EXPECT_FALSE(converter->to_html(markdown).empty());
}

}  // namespace
}  // namespace talvorin
