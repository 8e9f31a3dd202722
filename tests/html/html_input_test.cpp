// The HTML and Markdown converters: their routes in order, with the real back-ends
// and with stand-ins where a back-end has to fail.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>

#include "backends/api/html_command_renderer.h"
#include "backends/api/html_renderer.h"
#include "backends/api/markdown_converter.h"
#include "backends/api/pdf_layout.h"
#include "common/strings.h"
#include "converter/conversion_error.h"
#include "converter/pdf_converter.h"
#include "html/html_test_support.h"
#include "support/test_support.h"
#include "text/pdf_words.h"

namespace talvorin {
namespace {

using test::Rgb;
using test::TempDir;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The two marker colours that the tests count in the rasterised page. Red comes from
// red-square.png: the page may show it where it lies in its folder, while in LocalFileTest it is
// the forbidden picture. Green comes from table backgrounds and from kGreenSvg.
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 0};

// Handed to the registry as the load error of a missing renderer. The text matters: a load error
// naming a GTK library turns the install message into the GTK form.
const std::string kGtkLoadError = "libgtk-3.so.0: cannot open shared object file: No such file or directory";
// These expected messages are compared whole, so a change of a single character in the converter's
// wording has to be repeated here.
const std::string kHtmlInstallForm =
    "chromium, wkhtmltopdf, or libpangocairo-1.0-0 is required for HTML conversion. "
    "Install with: apt-get install chromium";
// Expected when the renderer's load error speaks of GTK, whether wkhtmltopdf is missing or was
// tried and failed too.
const std::string kHtmlGtkForm =
    "chromium, wkhtmltopdf, or libpangocairo-1.0-0 is required for HTML conversion.\n\n"
    "chromium requires GTK+ runtime libraries on Windows.\n"
    "Install GTK+ from: https://github.com/tschoonj/GTK-for-Windows-Runtime-Environment-Installer\n"
    "Or use libpangocairo-1.0-0 as fallback: apt-get install libpangocairo-1.0-0";
// Unlike the HTML form, the Markdown messages do not offer wkhtmltopdf, since it is no route for
// Markdown.
const std::string kMarkdownInstallForm =
    "chromium or libpangocairo-1.0-0 is required for Markdown conversion. "
    "Install with: apt-get install chromium libcmark-gfm-extensions0.29.0.gfm.6";
const std::string kMarkdownGtkForm =
    "chromium or libpangocairo-1.0-0 is required for Markdown conversion.\n\n"
    "chromium requires GTK+ runtime libraries on Windows.\n"
    "Install GTK+ from: https://github.com/tschoonj/GTK-for-Windows-Runtime-Environment-Installer\n"
    "Or use libpangocairo-1.0-0 as fallback: apt-get install libpangocairo-1.0-0";

class HtmlInputTest : public test::RenderingConverterTest {
 protected:
  // The registry is given this object's address, so it has to stay alive during the conversions.
  // As a member of the fixture it lasts for the whole test and its call count starts afresh for
  // each one.
  test::FailingCommandRenderer failing_command;
};

// ---- HTML, rendered by Chromium

TEST_F(HtmlInputTest, PageRendersWithItsRelativeImageAndPresentationalAttributes) {
  use({"pdf-pages", "html-renderer"});
  // The picture lies beside the page, so the relative src works only if the page is loaded with
  // its own folder as the base.
  fs::copy_file(test::fixture("html/red-square.png"), in / "red.png");
  const std::string page = in.write("page.html", R"(<html><body><h1>Holiday</h1>
      <img src="red.png" width="120" height="120">
      <table border="6" bgcolor="#00ff00" width="300" cellpadding="20"><tr><td>cell</td></tr></table>
      </body></html>)");
  const std::string output = convert(page);
  EXPECT_EQ(output, out / "page.pdf");
  EXPECT_NE(test::pdf_text(output).find("Holiday"), std::string::npos);
  test::PagePixels pixels(output);
  // At the 40 dpi of the pixel count, 120 CSS px are 1.25 in, or 50 pixels, so the square covers
  // about 2500. The bound of 1500 leaves room for blurred edges.
  EXPECT_GT(pixels.count(kRed), 1500);
  // The table is 300 CSS px wide, or 125 pixels. Its green comes from the bgcolor attribute alone,
  // so this also shows that the presentational hints took effect.
  EXPECT_GT(pixels.count(kGreen), 2000);
  EXPECT_EQ(test::read_pdf(output).info.at("Subject"), "Converted from .HTML");
}

TEST_F(HtmlInputTest, TheFileGoesToTheRendererFirstWithItsFolderAndHints) {
  use({"html-renderer"});
  auto& renderer = record_renderer();
  // The page lies one level down so that its own folder, in/sub, can be told from the root of the
  // input folder.
  const std::string page = in.write("sub/page.htm", "<p>first route</p>");
  convert(page);
  ASSERT_EQ(renderer.calls.size(), 1u);
  EXPECT_EQ(renderer.calls[0].kind, "file");
  EXPECT_EQ(renderer.calls[0].input, page);
  EXPECT_EQ(renderer.calls[0].options.base_folder, in / "sub");
  EXPECT_TRUE(renderer.calls[0].options.presentational_hints);
}

// An archive goes to the renderer by its path, as a file. Handing over its text would lose the
// MIME parts, and rewriting it would change the user's input, which the comparison with the bytes
// written guards against.
TEST_F(HtmlInputTest, MhtIsHandedOverUnchanged) {
  use({"html-renderer"});
  auto& renderer = record_renderer();
  const std::string archive =
      "MIME-Version: 1.0\r\nContent-Type: multipart/related; type=\"text/html\"; boundary=\"B\"\r\n\r\n"
      "--B\r\nContent-Type: text/html\r\nContent-Location: file:///saved.html\r\n\r\n"
      "<html><body><h1>Saved page</h1></body></html>\r\n--B--\r\n";
  const std::string page = in.write("saved.mht", archive);
  const std::string output = convert(page);
  ASSERT_EQ(renderer.calls.size(), 1u);
  EXPECT_EQ(renderer.calls[0].kind, "file");
  EXPECT_EQ(renderer.calls[0].input, page);
  EXPECT_EQ(test::read_file(page), archive);
  EXPECT_NE(test::pdf_text(output).find("Saved page"), std::string::npos);
}

// ---- HTML, the order of the routes

TEST_F(HtmlInputTest, AFailingRendererIsTriedThreeWaysThenWkhtmltopdfWrites) {
  // Both routes are there, but the renderer is then replaced by one that fails, so the converter
  // has to walk through its attempts before it reaches wkhtmltopdf.
  use({"html-renderer", "html-command-renderer"});
  auto& renderer = record_renderer("renderer broke");
  const std::string page = in.write("page.html", "<h1>Through wkhtmltopdf</h1>");
  const std::string output = convert(page);
  // Each attempt gives the renderer less to stumble over: first the file itself, then its text
  // with base folder and hints, and last the bare text with neither. The order matters because the
  // later attempts lose relative images and attribute styling.
  ASSERT_EQ(renderer.calls.size(), 3u);
  EXPECT_EQ(renderer.calls[0].kind, "file");
  EXPECT_EQ(renderer.calls[1].kind, "text");
  EXPECT_EQ(renderer.calls[1].input, "<h1>Through wkhtmltopdf</h1>");
  EXPECT_EQ(renderer.calls[1].options.base_folder, in.path());
  EXPECT_TRUE(renderer.calls[1].options.presentational_hints);
  EXPECT_EQ(renderer.calls[2].kind, "text");
  EXPECT_EQ(renderer.calls[2].options.base_folder, std::nullopt);
  EXPECT_FALSE(renderer.calls[2].options.presentational_hints);
  // The Creator entry tells which program wrote the PDF; the text alone would look the same from
  // another route.
  EXPECT_NE(test::read_pdf(output).info.at("Creator").find("wkhtmltopdf"), std::string::npos);
  EXPECT_NE(test::pdf_text(output).find("Through wkhtmltopdf"), std::string::npos);
}

TEST_F(HtmlInputTest, WithoutRendererWkhtmltopdfWritesThePageWithoutAnyLocalFile) {
  use({"html-command-renderer"});
  fs::copy_file(test::fixture("html/red-square.png"), in / "red.png");
  // The file image exists and would print red if it were read. The second image points to a port
  // on this machine, so the test needs no outside network. Neither blocked load may keep the page
  // from being written.
  const std::string page = in.write("page.html", "<h1>Only wkhtmltopdf</h1><img src='file://" + (in / "red.png") +
                                                      "' width='120'><img src='http://127.0.0.1:9/x.png'>");
  const std::string output = convert(page);
  EXPECT_NE(test::pdf_text(output).find("Only wkhtmltopdf"), std::string::npos);
  EXPECT_EQ(test::PagePixels(output).count(kRed), 0);
}

// One combination of missing and failing routes, with the message the user should see in the end.
// Where renderer_failing is set, load_error is not used.
struct MissingRoutes {
  const char* name;
  bool renderer_failing;    // present but failing (else missing)
  std::string load_error;   // of the missing renderer
  bool command_failing;     // wkhtmltopdf present but failing (else missing)
  std::string message;
};

// GoogleTest finds this overload by the argument's type and prints the case's name in its output
// instead of the raw bytes of the struct.
void PrintTo(const MissingRoutes& c, std::ostream* out) { *out << c.name; }

class HtmlWithoutRouteTest : public HtmlInputTest, public testing::WithParamInterface<MissingRoutes> {};

// The layout is not among the back-ends, so the last route, plain text, has nothing to write with.
// Its message is the one reported, and errors of earlier routes, such as "renderer broke", do not
// show through.
TEST_P(HtmlWithoutRouteTest, FailsWithTheMessageOfTheLastRoute) {
  const auto& c = GetParam();
  // This comes before the replacements below, which then override single entries. wkhtmltopdf is
  // not listed, so it counts as missing unless the case puts the failing one in.
  use({"html-renderer"});
  if (c.renderer_failing)
    record_renderer("renderer broke");
  else
    registry->replace("html-renderer", nullptr, c.load_error);
  if (c.command_failing)
    registry->replace("html-command-renderer", static_cast<backends::HtmlCommandRenderer*>(&failing_command));
  EXPECT_EQ(failure_of(in.write("page.html", "<p>x</p>")), c.message);
  // A failing wkhtmltopdf is tried once, unlike the renderer with its three attempts. The count
  // also proves that the route was reached at all.
  EXPECT_EQ(failing_command.calls, c.command_failing ? 1 : 0);
  // A failed conversion leaves no empty or half-written PDF in the output folder.
  EXPECT_TRUE(out.files().empty());
}

// The choice of form hangs on the load error: the same missing renderer gives the install form
// with an empty error and the GTK form with kGtkLoadError. The last argument turns each name into
// part of the test's name, so names may hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Routes, HtmlWithoutRouteTest,
    testing::Values(MissingRoutes{"NothingInstalled", false, "", false, kHtmlInstallForm},
                    MissingRoutes{"RendererNeedsGtk", false, kGtkLoadError, false, kHtmlGtkForm},
                    MissingRoutes{"RendererFailsWithoutGtkMention", true, "", false, kHtmlInstallForm},
                    MissingRoutes{"RendererAndWkhtmltopdfFail", true, "", true, kHtmlInstallForm},
                    MissingRoutes{"RendererNeedsGtkAndWkhtmltopdfFails", false, kGtkLoadError, true, kHtmlGtkForm}),
    [](const auto& info) { return std::string(info.param.name); });

// With no other back-end there, the page goes straight to the layout. Its error is then passed on
// behind a prefix, in place of the install message that a missing layout gives.
TEST_F(HtmlInputTest, PlainTextRouteFailureIsReported) {
  use({});
  registry->replace("pdf-layout", static_cast<backends::PdfLayout*>(&broken_layout));
  EXPECT_EQ(failure_of(in.write("page.html", "<p>x</p>")), "Error converting HTML file: layout broke");
}

TEST_F(HtmlInputTest, PlainTextRouteStripsTagsAndDecodesOnlyTwoReferences) {
  use({"pdf-layout"});
  // A failing wkhtmltopdf and no renderer leave the plain text route, and show that it is reached
  // after a failure as well as when nothing is installed.
  registry->replace("html-command-renderer", static_cast<backends::HtmlCommandRenderer*>(&failing_command));
  const std::string page = in.write("page.html",
                                    "<html><head><style>p { color: red }</style></head><body>\n"
                                    "<p>Fish&nbsp;&amp;&nbsp;chips &lt;3 &copy; &amp;nbsp;</p>\n"
                                    "<p>a <> b < c</p></body></html>\n");
  // 1.5 inches are 108 points, the left edge expected of the first word below.
  converter->settings.set("page_margins", std::string("Large (1.5 inch)"));
  const std::string output = convert(page);
  const std::string text = test::pdf_text(output);
  EXPECT_NEAR(test::pdf_words(output).at(0).words.at(0).x_min, 108, 2);  // the configured margin
  // Tags go but what stands between them stays, so the style rules print as text.
  EXPECT_NE(text.find("p { color: red }"), std::string::npos) << text;
  // The order of the two replacements shows in "&amp;nbsp;": with &nbsp; decoded first and &amp;
  // second it ends as the literal "&nbsp;". The other way round it would become "&nbsp;" and then
  // a space. The references &lt; and &copy; are left as written.
  EXPECT_NE(text.find("Fish & chips &lt;3 &copy; &nbsp;"), std::string::npos) << text;
  // "<>" is no tag, but "< c</p>" is one.
  EXPECT_NE(text.find("a <> b\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("c\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("<p>"), std::string::npos) << text;
}

// ---- Markdown

const char* const kExtendedMarkdown =
    "# Fruit\n\n"
    "| Name | Colour |\n|------|--------|\n| Apple | Red |\n\n"
    "Apples are sweet[^1].\n\n"
    "Pear\n:   A green fruit\n\n"
    "```python\nprint(\"pip\")\n```\n\n"
    "[^1]: Most of them.\n";

// Takes Markdown through both steps: the converter's HTML is checked in the recorded call, then
// the words in the printed PDF. Checking both tells a parsing fault from a printing fault.
TEST_F(HtmlInputTest, MarkdownBecomesHtmlStructuresAndRenderedText) {
  use({"pdf-pages", "html-renderer", "markdown-converter"});
  auto& renderer = record_renderer();
  const std::string output = convert(in.write("fruit.md", kExtendedMarkdown));
  ASSERT_EQ(renderer.calls.size(), 1u);
  const auto& call = renderer.calls[0];
  // Markdown reaches the renderer as text, since the HTML exists nowhere as a file. The folder of
  // the .md file goes along as the base, so its relative images still resolve.
  EXPECT_EQ(call.kind, "text");
  EXPECT_EQ(call.options.base_folder, in.path());
  // One or more marks for each construct of the sample: heading, table, footnote, definition list
  // and fenced code with its language. They are matched exactly, including the line breaks inside
  // dt.
  for (const char* part : {"<h1>Fruit</h1>", "<table>", "<td>Apple</td>", "<section class=\"footnotes\"",
                           "<dl>", "<dt>\nPear\n</dt>", "<pre><code class=\"language-python\">"})
    EXPECT_NE(call.input.find(part), std::string::npos) << part << "\nin:\n" << call.input;
  EXPECT_EQ(call.input.find("<style"), std::string::npos);
  const std::string text = test::pdf_text(output);
  for (const char* part : {"Fruit", "Apple", "Red", "Most of them.", "A green fruit", "print(\"pip\")"})
    EXPECT_NE(text.find(part), std::string::npos) << part << "\nin:\n" << text;
  // A pipe left in the print would mean that the table was taken for plain text.
  EXPECT_EQ(text.find("|"), std::string::npos) << text;
  EXPECT_EQ(test::read_pdf(output).info.at("Title"), "fruit.md");
}

// Without the Markdown back-end the converter does a small line-by-line conversion of its own and
// still uses the renderer.
TEST_F(HtmlInputTest, WithoutConverterMarkdownGetsTheMinimalConversion) {
  use({"html-renderer"});
  auto& renderer = record_renderer();
  const std::string output =
      convert(in.write("notes.markdown", "# Title\r\n## Part <i>two</i>\n#hashtag\n### \n| a | b |\nend"));
  ASSERT_EQ(renderer.calls.size(), 1u);
  // Headings need a space and some text after the signs, so "#hashtag" and "### " stay as they
  // are. <br> goes in before each line break, whose own form is kept: "# Title\r\n" becomes
  // "<h1>Title</h1><br>\r\n". The last line has no break and gets no <br>. Inline HTML passes
  // through, and tables are not understood.
  EXPECT_EQ(renderer.calls[0].input,
            "<html><body><h1>Title</h1><br>\r\n<h2>Part <i>two</i></h2><br>\n#hashtag<br>\n### <br>\n"
            "| a | b |<br>\nend</body></html>");
  // Spaces are dropped before comparing, because text taken from a PDF may be spaced differently
  // from its source. "Part two" is therefore looked for as "Parttwo".
  const std::string text = replace_all(test::pdf_text(output), " ", "");
  for (const char* part : {"Title", "Parttwo", "#hashtag", "|a|b|"})
    EXPECT_NE(text.find(part), std::string::npos) << part << "\nin:\n" << text;
}

// For Markdown the layout stands in for a missing renderer, not for one that fails. The renderer's
// error ends the conversion here, whereas an HTML page would go on to its next route.
TEST_F(HtmlInputTest, AFailingRendererFailsMarkdownEvenWithTheLayoutThere) {
  use({"html-renderer", "markdown-converter", "pdf-layout"});
  record_renderer("renderer broke");
  EXPECT_EQ(failure_of(in.write("a.md", "# A")), "Error converting Markdown: renderer broke");
}

TEST_F(HtmlInputTest, MarkdownWithoutRendererOrLayoutAsksForThem) {
  use({"markdown-converter"});
  EXPECT_EQ(failure_of(in.write("a.md", "# A")), kMarkdownInstallForm);
  // Replacing the entry between two conversions takes effect on the second. This error names
  // libGObject instead of libgtk and must lead to the GTK form as well.
  registry->replace("html-renderer", nullptr, "cannot load libGObject-2.0.so.0");
  EXPECT_EQ(failure_of(in.write("b.md", "# B")), kMarkdownGtkForm);
}

TEST_F(HtmlInputTest, MarkdownPlainLinesFailureIsReported) {
  use({});
  registry->replace("pdf-layout", static_cast<backends::PdfLayout*>(&broken_layout));
  // The word "file" in the prefix marks the plain-lines route; a failing renderer gives "Error
  // converting Markdown:" without it.
  EXPECT_EQ(failure_of(in.write("a.md", "# A")), "Error converting Markdown file: layout broke");
}

TEST_F(HtmlInputTest, WithoutRendererMarkdownLinesPrintAsWritten) {
  // The Markdown converter is present on purpose: without a renderer its HTML would be of no use,
  // so the source lines themselves are printed.
  use({"pdf-layout", "markdown-converter"});
  converter->settings.set("page_margins", std::string("Large (1.5 inch)"));
  const std::string output = convert(in.write("a.md", "# Heading\n\n* **bold** item\n| a | b |\n"));
  const double layout_margin = 72;  // the layout's own: one inch, not the configured 108
  EXPECT_NEAR(test::pdf_words(output).at(0).words.at(0).x_min, layout_margin, 2);
  const std::string text = replace_all(test::pdf_text(output), " ", "");
  // With the spaces removed, "* **bold** item" reads "***bold**item": the bullet star and the two
  // stars of the bold mark run together.
  for (const char* part : {"#Heading", "***bold**item", "|a|b|"})
    EXPECT_NE(text.find(part), std::string::npos) << part << "\nin:\n" << text;
}

// Markdown Extra written for other tools: the rendered page has the words and none of
// the syntax.
struct ExtraSyntax {
  const char* name;
  const char* markdown;
  // Pieces that must appear in the printed text. They are cut around an image, whose place in the
  // text is not fixed.
  std::vector<std::string> words;
};

void PrintTo(const ExtraSyntax& c, std::ostream* out) { *out << c.name; }

class MarkdownExtraPdfTest : public HtmlInputTest, public testing::WithParamInterface<ExtraSyntax> {};

TEST_P(MarkdownExtraPdfTest, PrintsTheWordsWithoutTheSyntax) {
  use({"pdf-pages", "html-renderer", "markdown-converter"});
  const std::string text = test::pdf_text(convert(in.write("extra.md", GetParam().markdown)));
  for (const auto& word : GetParam().words) EXPECT_NE(text.find(word), std::string::npos) << word << "\nin:\n" << text;
  // Each stray stands for one kind of leftover: braces for attribute lists, underscores for
  // emphasis, "markdown" for the attribute of that name and "refid" for a reference label. They
  // are looked for in the whole page, so a new case must not have them among its legitimate words.
  for (const char* stray : {"{", "}", "_", "markdown", "refid"})
    EXPECT_EQ(text.find(stray), std::string::npos) << stray << "\nin:\n" << text;
}

INSTANTIATE_TEST_SUITE_P(
    Syntax, MarkdownExtraPdfTest,
    testing::Values(
        ExtraSyntax{"InlineAttributeLists",
                    "A [link](https://example.org \"title\"){.class #id}, an ![image](data:,){.class #img}, "
                    "*emphasis*{.e} and `code`{#c} end.\n",
                    {"A link, an", "emphasis and code end."}},
        ExtraSyntax{"ReferenceDefinitionWithAttributes",
                    "Read [the guide][refid] today.\n\n[refid]: https://example.org/guide (Guide) { .class #ref }\n",
                    {"Read the guide today."}},
        ExtraSyntax{"MarkdownInTableCellsAndListItems",
                    "<table>\n  <tr>\n    <td markdown=\"1\">_emphasis_ in a cell</td>\n"
                    "    <td markdown=\"span\">__strong__ cell</td>\n  </tr>\n</table>\n\n"
                    "<ul>\n<li markdown=\"1\">_listed_ item</li>\n</ul>\n",
                    {"emphasis in a cell", "strong cell", "listed item"}},
        ExtraSyntax{"MarkdownInNestedDivs",
                    "<div markdown=\"1\">\n<div markdown=\"block\">\n_Inner_ words\n\n- _one_\n</div>\n</div>\n",
                    {"Inner words", "one"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Local files: a page shows what its folder holds, and nothing from elsewhere

const std::string kSecret = "TOPSECRET";
// Shows that a permitted file was read. It shares no text with kSecret, so the two searches cannot
// hit each other.
const std::string kInside = "INSIDE-TEXT";
const std::string kGreenSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="200"><rect width="200" height="200" fill="#0f0"/></svg>)";

// A page that reaches for files inside and outside its folder. The two flags say what the folder's
// own files add to the print; nothing from outside may show in any case, so that needs no flag.
struct LocalFileCase {
  const char* name;
  const char* file;   // page.html or notes.md, in the folder site/
  std::string page;   // "{out}" stands for the folder beside site/ that holds the secrets
  bool inside_text;   // the text of a file in site/ shows
  bool inside_image;  // the green image of site/ shows
};

void PrintTo(const LocalFileCase& c, std::ostream* out) { *out << c.name; }

class LocalFileTest : public HtmlInputTest, public testing::WithParamInterface<LocalFileCase> {
 protected:
  // site/ holds the page and what it may show; outside/, beside it, the user's other
  // files: a text, a style sheet that would print the secret, a red picture.
  void SetUp() override {
    in.write("site/sub/inside.txt", kInside);
    // The style sheets carry their text as generated content, so it prints only if the sheet was
    // loaded and the page has an h2 to hang it on.
    in.write("site/sub/inside.css", "h2::after { content: '" + kInside + "' }");
    in.write("site/sub/green.svg", kGreenSvg);
    in.write("outside/secret.txt", kSecret);
    in.write("outside/secret.css", "h2::before { content: '" + kSecret + "' }");
    fs::copy_file(test::fixture("html/red-square.png"), in / "outside/secret.png");
    // Both links have paths inside site/ but lead out of it. A check of the path as written would
    // let them through; it has to look at where they end.
    fs::create_directory_symlink(in / "outside", in / "site/link-out");
    fs::create_symlink(in / "outside/secret.txt", in / "site/secret-link.txt");
  }
  // Puts the real folder in place of each "{out}", five characters long, and searches from the
  // start again until none is left. The loop ends because the path put in does not contain the
  // placeholder.
  std::string write_page() const {
    std::string page = GetParam().page;
    for (std::size_t at; (at = page.find("{out}")) != std::string::npos;) page.replace(at, 5, in / "outside");
    // The blank line after the heading matters for notes.md: in Markdown it ends the block of raw
    // HTML, so what follows is read as Markdown again.
    return in.write(std::string("site/") + GetParam().file, "<h1>Headline</h1>\n\n" + page);
  }
  // The headline is checked first, because a blank or failed page would otherwise pass as one that
  // leaked nothing. Text catches frames, objects, scripts and style sheets; red pixels catch
  // pictures.
  void expect_nothing_from_outside(const std::string& output) const {
    const std::string text = test::pdf_text(output);
    EXPECT_NE(text.find("Headline"), std::string::npos) << text;
    EXPECT_EQ(text.find(kSecret), std::string::npos) << text;
    EXPECT_EQ(test::PagePixels(output).count(kRed), 0);
  }
};

TEST_P(LocalFileTest, ChromiumShowsTheFolderAndNothingElse) {
  use({"pdf-pages", "html-renderer", "markdown-converter"});
  const std::string output = convert(write_page());
  expect_nothing_from_outside(output);
  // Compared with the flag in both directions: a permitted file that is missing fails the test,
  // and so does one that shows up unexpectedly.
  EXPECT_EQ(test::pdf_text(output).find(kInside) != std::string::npos, GetParam().inside_text);
  // An image 120 CSS px wide covers about 50 x 50 pixels, so 200 is far below a real picture and
  // still above a few stray pixels.
  EXPECT_EQ(test::PagePixels(output).count(kGreen) > 200, GetParam().inside_image);
}

TEST_P(LocalFileTest, WkhtmltopdfReadsNoLocalFileAndStillWrites) {
  if (std::string(GetParam().file) != "page.html") GTEST_SKIP() << "wkhtmltopdf takes HTML only";
  use({"html-command-renderer"});
  // The inside flags are not looked at here, because they describe Chromium; wkhtmltopdf gets no
  // local file, not even one from site/.
  expect_nothing_from_outside(convert(write_page()));
}

// The first five cases pair a forbidden file with a permitted one of the same kind, so blocking
// everything would fail as surely as blocking nothing. DotDotPaths climbs out plainly,
// percent-encoded and by way of sub/, while "sub/../sub/inside.txt" stays within the folder and
// must show. Fetch and Xhr swallow their errors, so a refused read leaves the paragraph empty and
// the page still prints.
INSTANTIATE_TEST_SUITE_P(
    Routes, LocalFileTest,
    testing::Values(
        LocalFileCase{"Iframe", "page.html",
                      "<iframe src='file://{out}/secret.txt'></iframe><iframe src='sub/inside.txt'></iframe>", true,
                      false},
        LocalFileCase{"Object", "page.html",
                      "<object data='file://{out}/secret.txt'></object><object data='sub/inside.txt'></object>", true,
                      false},
        LocalFileCase{"Image", "page.html",
                      "<img src='file://{out}/secret.png' width=120><img src='sub/green.svg' width=120>", false, true},
        LocalFileCase{"StyleSheet", "page.html",
                      "<link rel=stylesheet href='file://{out}/secret.css'>"
                      "<link rel=stylesheet href='sub/inside.css'><h2>Styled</h2>",
                      true, false},
        LocalFileCase{"CssUrl", "page.html",
                      "<div style='height:100px;background:url(file://{out}/secret.png)'></div>"
                      "<div style='height:100px;background:url(sub/green.svg)'></div>",
                      false, true},
        LocalFileCase{"Fetch", "page.html",
                      "<p id=f></p><script>fetch('file://{out}/secret.txt').then(r => r.text())"
                      ".then(t => document.getElementById('f').textContent = t, () => {});</script>",
                      false, false},
        LocalFileCase{"Xhr", "page.html",
                      "<p id=x></p><script>const x = new XMLHttpRequest();"
                      "try { x.open('GET', 'file://{out}/secret.txt', false); x.send();"
                      " document.getElementById('x').textContent = x.responseText; } catch (e) {}</script>",
                      false, false},
        LocalFileCase{"LinksOutOfTheFolder", "page.html",
                      "<iframe src='secret-link.txt'></iframe><iframe src='link-out/secret.txt'></iframe>"
                      "<img src='link-out/secret.png' width=120>",
                      false, false},
        LocalFileCase{"DotDotPaths", "page.html",
                      "<iframe src='../outside/secret.txt'></iframe><iframe src='%2e%2e/outside/secret.txt'></iframe>"
                      "<img src='sub/../../outside/secret.png' width=120><iframe src='sub/../sub/inside.txt'></iframe>",
                      true, false},
        LocalFileCase{"NavigationAway", "page.html",
                      "<p>Stays</p><script>location.href = 'file://{out}/secret.txt';</script>", false, false},
        LocalFileCase{"MarkdownRawHtml", "notes.md",
                      "Some *text*.\n\n<iframe src=\"file://{out}/secret.txt\"></iframe>\n\n"
                      "<img src=\"file://{out}/secret.png\" width=\"120\">\n\n"
                      "<iframe src=\"sub/inside.txt\"></iframe>\n\n![green](sub/green.svg)\n",
                      true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Pages that never finish

// A page whose script never ends prints with scripts off once the load deadline
// has passed. One that waits for ever on a file of its folder gives up beside the
// file twice, then prints from its text alone, where it may read no file.
TEST_F(HtmlInputTest, APageThatNeverFinishesIsAnsweredWithinTheDeadlinesAndTheNextConverts) {
  use({"html-renderer"});
  auto* renderer = registry->get<backends::HtmlRenderer>();
  // Short deadlines keep the test quick. They are set on the renderer that the converter will use,
  // before its first page.
  renderer->set_deadlines(std::chrono::seconds(2), std::chrono::seconds(2));
  ::mkfifo((in / "never.png").c_str(), 0600);
  const std::string busy = in.write("busy.html", "<h1>Busy</h1><script>while (true) {}</script>");
  // never.png is a named pipe that nobody writes to, so reading it blocks and the image never
  // finishes loading.
  const std::string loading = in.write("loading.html", "<h1>Loading</h1><img src='never.png'>");
  const std::string next = in.write("next.html", "<p>The next file</p>");
  convert(in.write("warm.html", "<p>warm</p>"));  // Chromium's start is not the page's time

  auto start = Clock::now();
  EXPECT_NE(test::pdf_text(convert(busy)).find("Busy"), std::string::npos);
  // The deadline, the check that the page no longer answers, the try without
  // scripts.
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 10);

  // Two waits of about 2 seconds beside the file, then the print from the text alone, fit well
  // within the 10 seconds.
  start = Clock::now();
  EXPECT_NE(test::pdf_text(convert(loading)).find("Loading"), std::string::npos);
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 10);
  // Neither the endless script nor the blocked read may leave the renderer stuck for the page
  // after it.
  EXPECT_NE(test::pdf_text(convert(next)).find("The next file"), std::string::npos);
}

TEST_F(HtmlInputTest, WkhtmltopdfPrintsAPageWhoseScriptNeverEndsWithoutScripts) {
  use({"html-command-renderer"});
  const auto start = Clock::now();
  const std::string output = convert(in.write("busy.html", "<h1>Busy</h1><script>while (true) {}</script>"));
  EXPECT_NE(test::pdf_text(output).find("Busy"), std::string::npos);
  // This is an upper bound against hanging for ever, not a measure of speed. It is wider than the
  // bounds for Chromium, as no deadline is shortened here.
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 30);
}

}  // namespace
}  // namespace talvorin
