// The Markdown converter module: the HTML it makes of each extended syntax.
#include <gtest/gtest.h>

#include "backends/api/markdown_converter.h"
#include "support/test_support.h"

namespace talvorin {
namespace {

struct Case {
  const char* name;
  const char* markdown;
  std::vector<std::string> present;
  std::vector<std::string> absent = {};
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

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
    {"CodeBlocksKeepExtraSyntax", "```\n*[X]: not a definition\nTerm\n: not a definition\n<div markdown=\"1\">\n```\n",
     {"*[X]: not a definition\nTerm\n: not a definition\n&lt;div markdown=&quot;1&quot;&gt;"}},
};

class MarkdownConverterTest : public testing::TestWithParam<Case> {
 protected:
  std::shared_ptr<BackendRegistry> registry = test::registry_with({"markdown-converter"});
};

TEST_P(MarkdownConverterTest, MakesTheHtmlOfTheSyntax) {
  auto* converter = registry->get<backends::MarkdownConverter>();
  ASSERT_NE(converter, nullptr) << registry->load_error("markdown-converter");
  const std::string html = converter->to_html(GetParam().markdown);
  for (const auto& part : GetParam().present) EXPECT_NE(html.find(part), std::string::npos) << part << "\nin:\n" << html;
  for (const auto& part : GetParam().absent) EXPECT_EQ(html.find(part), std::string::npos) << part << "\nin:\n" << html;
}

INSTANTIATE_TEST_SUITE_P(Syntax, MarkdownConverterTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace talvorin
