// The SVG converter with librsvg on Cairo: the page's size, vectors, nothing loaded
// from outside the file, bounded entities, and the messages without the renderer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "converter/conversion_error.h"
#include "converter/pdf_converter.h"
#include "html/html_test_support.h"
#include "support/test_support.h"

namespace talvorin {
namespace {

using test::Rgb;
using test::TempDir;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kBlue{0, 0, 255};

// The attributes go into the root tag as given, after the two namespace declarations. A caller may
// add other namespaces there, but repeating xmlns or xmlns:xlink would make the document
// ill-formed.
std::string svg(const std::string& attributes, const std::string& body) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" " + attributes +
         ">" + body + "</svg>";
}

// Each round packs up to three bytes into 24 bits, zero-filled, and cuts them into four 6-bit
// digits. n bytes give n + 1 real digits and the rest is padding: "M" alone is 0x4D0000, whose
// first two digits are 19 and 16, so it becomes "TQ==". Empty input gives an empty string.
std::string base64(const std::string& bytes) {
  static const char* const kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    unsigned v = 0;
    for (std::size_t k = 0; k < 3; ++k) v = v << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0);
    for (std::size_t k = 0; k < 4; ++k) out += k <= n ? kDigits[(v >> (18 - 6 * k)) & 63] : '=';
  }
  return out;
}

// "<!DOCTYPE svg [...]>" declaring the billion laughs, l9 the largest.
std::string laughs_doctype() {
  // Each level refers ten times to the one below, so l1 stands for 10 copies of "lol" and l9 for
  // 10^9, about 3 GB of text from a declaration of well under a kilobyte.
  std::string doctype = "<!DOCTYPE svg [\n<!ENTITY l0 \"lol\">\n";
  for (int i = 1; i <= 9; ++i) {
    doctype += "<!ENTITY l" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) doctype += "&l" + std::to_string(i - 1) + ";";
    doctype += "\">\n";
  }
  return doctype + "]>\n";
}

// Inputs are written to one directory and results go to another, so a test can check that a failed
// conversion left nothing in the output directory.
class SvgInputTest : public testing::Test {
 protected:
  std::string convert(const std::string& name, const std::string& content) {
    return converter->convert_to_pdf(in.write(name, content), out.path());
  }
  std::string failure(const std::string& name, const std::string& content) {
    return test::conversion_failure(*converter, in.write(name, content), out.path());
  }

  // The registry is declared before the converter because members are initialized in order and the
  // converter's initializer uses it.
  std::shared_ptr<BackendRegistry> registry = test::registry_with({"pdf-pages", "svg-renderer"});
  std::unique_ptr<PDFConverter> converter = std::make_unique<PDFConverter>(registry);
  TempDir in, out;
};

struct Drawing {
  const char* name;
  std::string attributes;
  std::string body;
  // A drawing's pixel is 1/96 inch and a point 1/72, so pixels times 0.75 give points: 200 by 100
  // pixels make a page of 150 by 75.
  PageSize page;  // points
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages;
// without it the struct would be shown as raw bytes.
void PrintTo(const Drawing& c, std::ostream* out) { *out << c.name; }

class SvgPageSizeTest : public SvgInputTest, public testing::WithParamInterface<Drawing> {};

TEST_P(SvgPageSizeTest, OnePageOfTheDrawingsOwnSizeWhateverTheSettings) {
  // Asserted first, so that a module that does not load is reported with its reason and not as a
  // failed conversion.
  ASSERT_TRUE(registry->available("svg-renderer")) << registry->load_error("svg-renderer");
  // Paper size, orientation and margins are all set to values that would give a visibly different
  // page if one of them were applied to a drawing.
  converter->settings.set("pagesize", std::string("A3"));
  converter->settings.set("page_orientation", std::string("Landscape"));
  converter->settings.set("page_margins", std::string("Large (1.5 inch)"));
  const std::string pdf = convert("drawing.svg", svg(GetParam().attributes, GetParam().body));
  const auto facts = test::read_pdf(pdf);
  ASSERT_EQ(facts.pages, 1);
  // The tolerance absorbs the rounding of the expected values: 100 mm is 100 / 25.4 * 72 =
  // 283.4646 points, given as 283.46.
  EXPECT_NEAR(facts.sizes.at(0).width, GetParam().page.width, 0.05);
  EXPECT_NEAR(facts.sizes.at(0).height, GetParam().page.height, 0.05);
  EXPECT_EQ(facts.info.at("Subject"), "Converted from .SVG");
  std::string report;
  EXPECT_TRUE(test::qpdf_check_clean(pdf, &report)) << report;
}

// The cases cover the ways a size is found: absolute lengths, a view box alone, percentages
// resolved against the view box, and the extent of what is drawn. In the last one the page runs
// from the origin to the far edges of the rectangle, not just around it: 10 + 30 = 40 pixels wide
// and 10 + 70 = 80 high, hence 30 by 60 points.
INSTANTIATE_TEST_SUITE_P(
    Drawings, SvgPageSizeTest,
    testing::Values(Drawing{"Pixels", "width=\"200\" height=\"100\"", "<rect width=\"50\" height=\"50\"/>", {150, 75}},
                    Drawing{"Millimetres", "width=\"100mm\" height=\"50mm\"", "", {283.46, 141.73}},
                    Drawing{"ViewBoxOnly", "viewBox=\"0 0 400 100\"", "", {300, 75}},
                    Drawing{"PercentagesTakeTheViewBox", "width=\"100%\" height=\"100%\" viewBox=\"0 0 40 20\"", "",
                            {30, 15}},
                    Drawing{"NoSizeTakesWhatIsDrawn", "", "<rect x=\"10\" y=\"10\" width=\"30\" height=\"70\"/>",
                            {30, 60}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SvgInputTest, DrawsVectorsAndTextNotAPicture) {
  const std::string pdf = convert(
      "vector.svg", svg("width=\"200\" height=\"100\"",
                        "<rect width=\"100\" height=\"100\" fill=\"#ff0000\"/>"
                        "<circle cx=\"150\" cy=\"50\" r=\"40\" fill=\"#0000ff\"/>"
                        "<text x=\"110\" y=\"95\" font-size=\"8\">Vector words</text>"));
  const auto images = test::run({"pdfimages", "-list", pdf});
  // pdfimages prints two header lines, the column names and a rule, then one line for each image.
  // Exactly two line ends therefore mean that the page holds no raster image.
  EXPECT_EQ(std::count(images.out.begin(), images.out.end(), '\n'), 2) << "only the listing's header:\n" << images.out;
  EXPECT_THAT(test::pdf_text(pdf), HasSubstr("Vector words"));
  test::PagePixels pixels(pdf, 1, 72);
  // The points are fractions of the page, so they hold at any rendering size. A quarter across and
  // half down is (50, 50) in the drawing, inside the red square; three quarters across is (150,
  // 50), the circle's centre. The text sits lower, near y = 95, and touches neither.
  EXPECT_TRUE(pixels.at(pixels.width() / 4, pixels.height() / 2).near(kRed));
  EXPECT_TRUE(pixels.at(pixels.width() * 3 / 4, pixels.height() / 2).near(kBlue));
}

// The linked images all lie in the left half and the embedded one in the right half, so the side
// on which red appears tells which kind was drawn. The embedded image is the control: it proves
// that this picture would show as red if a link were followed.
TEST_F(SvgInputTest, LinkedFilesAndAddressesAreNotLoaded) {
  const std::string png = test::read_file(test::fixture("html/red-square.png"));
  in.write("red.png", png);
  const std::string secret = in.write("secret.txt", "TOP-SECRET-CONTENT");
  const std::string pdf = convert(
      "links.svg",
      svg("xmlns:xi=\"http://www.w3.org/2001/XInclude\" width=\"200\" height=\"100\"",
          "<image href=\"red.png\" width=\"100\" height=\"100\"/>"
          "<image xlink:href=\"file://" + in / "red.png" + "\" width=\"100\" height=\"100\"/>"
          "<image href=\"http://127.0.0.1:9/red.png\" width=\"100\" height=\"100\"/>"
          "<text x=\"10\" y=\"50\">A<xi:include href=\"secret.txt\" parse=\"text\"/>"
          "<xi:include href=\"file://" + secret + "\" parse=\"text\"/>B</text>"
          "<image href=\"data:image/png;base64," + base64(png) + "\" x=\"100\" width=\"100\" height=\"100\"/>"));
  test::PagePixels pixels(pdf, 1, 72);
  int red_left = 0, red_right = 0;
  for (int y = 0; y < pixels.height(); ++y)
    for (int x = 0; x < pixels.width(); ++x)
      if (pixels.at(x, y).near(kRed)) ++(x < pixels.width() / 2 ? red_left : red_right);
  // Not one red pixel is allowed on the left. On the right the image covers 100 by 100 drawing
  // pixels, 75 by 75 points, so the threshold of 1000 leaves ample room for the rendering.
  EXPECT_EQ(red_left, 0) << "a linked image was drawn";
  EXPECT_GT(red_right, 1000) << "the image inside the file was not drawn";
  EXPECT_THAT(test::pdf_text(pdf), Not(HasSubstr("TOP-SECRET")));
}

TEST_F(SvgInputTest, ExternalEntitiesAreRefused) {
  // The file exists and is readable, so a refusal cannot be mistaken for a failure to find it.
  const std::string secret = in.write("secret.txt", "TOP-SECRET-CONTENT");
  EXPECT_EQ(failure("entity.svg", "<!DOCTYPE svg [<!ENTITY s SYSTEM \"file://" + secret + "\">]>" +
                                      svg("width=\"200\" height=\"100\"", "<text y=\"50\">&s;</text>")),
            "Error converting SVG: The drawing refers to the external entity 's', which is not loaded");
  // A relative name would resolve beside the drawing, where the secret lies. The reference is in a
  // title, which is not painted, so the refusal must not depend on the entity reaching the page.
  EXPECT_EQ(failure("relative.svg", "<!DOCTYPE svg [<!ENTITY s SYSTEM \"secret.txt\">]>" +
                                        svg("width=\"200\" height=\"100\"", "<g><title>&s;</title></g>")),
            "Error converting SVG: The drawing refers to the external entity 's', which is not loaded");
  EXPECT_TRUE(out.files().empty());
}

TEST_F(SvgInputTest, EntityExpansionIsBounded) {
  const auto start = std::chrono::steady_clock::now();
  // Nested entities are stopped by the XML parser itself. Only the start of its message is
  // compared, since the parser adds the position after it.
  EXPECT_THAT(failure("laughs.svg", laughs_doctype() + svg("width=\"20\" height=\"10\"", "<text>&l9;</text>")),
              StartsWith("Error converting SVG: Detected an entity reference loop"));
  // This is the flat form, with no nesting for loop detection to notice: one entity of 20,000
  // characters used 20,000 times. A file of about 80 KB would expand to 400 million characters, so
  // the limit on total expansion has to catch it.
  std::string refs;
  for (int i = 0; i < 20000; ++i) refs += "&a;";
  EXPECT_EQ(failure("quadratic.svg", "<!DOCTYPE svg [<!ENTITY a \"" + std::string(20000, 'x') + "\">]>" +
                                         svg("width=\"20\" height=\"10\"", "<text>" + refs + "</text>")),
            "Error converting SVG: The drawing's entity references expand to more than 1 MB");
  // One time limit covers both attempts; an expansion that was carried out before being rejected
  // would be likely to exceed it.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_TRUE(out.files().empty());
}

// The root's namespaces are themselves entity references here, so the internal entities must be
// expanded for the elements to count as SVG at all. The red fill proves that they were. It is also
// why the root is written out instead of coming from svg(), and why refusing external entities
// must not turn into refusing every document type.
TEST_F(SvgInputTest, DeclaredNamespaceEntitiesAsIllustratorWritesThemStillDraw) {
  const std::string pdf = convert(
      "illustrator.svg",
      "<?xml version=\"1.0\"?>\n<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
      "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\" [\n"
      "<!ENTITY ns_svg \"http://www.w3.org/2000/svg\">\n<!ENTITY ns_xlink \"http://www.w3.org/1999/xlink\">\n]>\n"
      "<svg version=\"1.1\" xmlns=\"&ns_svg;\" xmlns:xlink=\"&ns_xlink;\" width=\"20\" height=\"10\">"
      "<rect width=\"20\" height=\"10\" fill=\"#ff0000\"/></svg>");
  EXPECT_GT(test::PagePixels(pdf, 1, 72).count(kRed), 100);
}

TEST_F(SvgInputTest, MalformedDrawingFailsWithTheRenderersMessage) {
  // The document is 49 characters long, and column 50 is the position just after the closing tag
  // where the mismatch is noticed.
  EXPECT_EQ(failure("bad.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"><g></svg>"),
            "Error converting SVG: Opening and ending tag mismatch: g line 1 and svg, line 1, column 50");
  // This one is well-formed XML, so it gets past the parser and fails only when a page size is
  // looked for.
  EXPECT_EQ(failure("empty.svg", svg("", "")),
            "Error converting SVG: The drawing has no size: no width and height, no view box and nothing drawn");
  EXPECT_TRUE(out.files().empty());
}

// ---- Without the renderer

const std::string kInstallForm = "libcairo2 is required for SVG conversion. Install with: apt-get install libcairo2";
// Compared in full, both as the exception's message and in the program's two output streams, so a
// change of wording in the converter has to be made here too.
const std::string kCairoForm =
    "libcairo2 is required for SVG conversion.\n"
    "\n"
    "libcairo2 requires Cairo system libraries on Windows.\n"
    "Install GTK+ (includes Cairo) from: https://github.com/tschoonj/GTK-for-Windows-Runtime-Environment-Installer\n"
    "Or download from: https://github.com/tschoonj/GTK-for-Windows-Runtime-Environment-Installer/releases";

struct MissingRenderer {
  const char* name;
  std::string module;  // put in the renderer's place; none when empty
  std::string message;
};

void PrintTo(const MissingRenderer& c, std::ostream* out) { *out << c.name; }

// Does not build on SvgInputTest, because each case needs a registry over its own directory of
// modules, chosen by the parameter.
class SvgWithoutRendererTest : public testing::TestWithParam<MissingRenderer> {};

TEST_P(SvgWithoutRendererTest, ExplainsWhatToInstall) {
  test::BackendDir dir({"pdf-pages"});
  if (!GetParam().module.empty()) dir.add("svg-renderer", GetParam().module);
  PDFConverter converter(std::make_shared<BackendRegistry>(dir.path()));
  TempDir in, out;
  // A conversion that succeeds is reported explicitly; an exception of another type is not caught
  // here and fails the test through GoogleTest.
  try {
    converter.convert_to_pdf(in.write("a.svg", svg("width=\"1\" height=\"1\"", "")), out.path());
    ADD_FAILURE() << "no failure";
  } catch (const ConversionError& e) {
    EXPECT_EQ(e.what(), GetParam().message);
  }
}

// Only a renderer that lacks Cairo gets the long explanation. One that fails to load for another
// library gets the same short message as one that is not there.
INSTANTIATE_TEST_SUITE_P(Loads, SvgWithoutRendererTest,
                         testing::Values(MissingRenderer{"NotInstalled", "", kInstallForm},
                                         MissingRenderer{"OtherLibraryMissing", TALVORIN_MODULE_NEEDS_GTK, kInstallForm},
                                         MissingRenderer{"CairoMissing", TALVORIN_SVG_NEEDS_CAIRO, kCairoForm}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SvgCliTest, MissingCairoShowsTheSystemLibraryExplanation) {
  test::BackendDir dir({"pdf-pages"});
  dir.add("svg-renderer", TALVORIN_SVG_NEEDS_CAIRO);
  TempDir in, out;
  const std::string input = in.write("logo.svg", svg("width=\"1\" height=\"1\"", ""));
  // The program runs as a process of its own, so its module directory is handed over in the
  // environment and not through a registry object.
  const auto r = test::run({test::built_program("talvorin-convert"), "-o", out.path(), input},
                           {{"TALVORIN_BACKEND_DIR", dir.path()}});
  EXPECT_EQ(r.status, 1);
  // Standard output names the input by its full path, standard error by its file name only. The
  // latter is matched by its start, which leaves room for further text.
  EXPECT_EQ(r.out, "ERROR " + input + ": " + kCairoForm + "\n");
  EXPECT_THAT(r.err, StartsWith("[System Library Required] Error converting logo.svg:\n\n" + kCairoForm + "\n\n"));
}

}  // namespace
}  // namespace talvorin
