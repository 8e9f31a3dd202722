/*
 * Converts image files and checks the PDFs from outside, with qpdf, pdfimages and pixels of the
 * rendered page. The tests go from placement on the page to the route without pdf-layout,
 * embedding without loss, transparency and pixel formats, failures, and conversions on several
 * threads. Inputs are made in the fixture's in folder and outputs go to out; settings and modules
 * are changed on the fixture's own converter and registry before the conversion. The two
 * parameterised suites run one body over a table of cases.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

#include "converter/conversion_error.h"
#include "converter/pdf_converter.h"
#include "image/image_fixtures.h"
#include "support/test_support.h"

namespace talvorin {
namespace {

using test::kBlack;
using test::kBlue;
using test::kGreen;
using test::kRed;
using test::kWhite;
using test::kYellow;
using test::Rgb;
using test::TempDir;

// registry comes before converter, which is initialised from it, and tests that replace a module
// act on the same registry the converter was given.
class ImageInputTest : public testing::Test {
 protected:
  std::string convert(const std::string& input) { return converter.convert_to_pdf(input, out.path()); }

  std::shared_ptr<BackendRegistry> registry = test::registry_with({"pdf-pages", "pdf-layout"});
  PDFConverter converter{registry};
  TempDir in, out;
};

// A macro, so that a failure is reported at the test's own line. actual appears twice: when the
// check fails it is computed again for the message.
#define EXPECT_COLOUR(actual, expected) \
  EXPECT_TRUE(test::near(actual, expected)) << test::describe(actual) << " is not " << test::describe(expected)

// --- where the image goes on the page ---------------------------------------------

struct GeometryCase {
  // Becomes the last part of the test's name, so it must be unique in the table and free of
  // blanks.
  std::string name;
  std::string pagesize, orientation, margins;
  std::string file;  // the kind decides the route: JPEG bytes or decoded pixels
  int image_width, image_height;
  double page_width, page_height;
  // In points, with x and y the lower left corner of the image, counted from the bottom left of
  // the page.
  double x, y, width, height;
};
void PrintTo(const GeometryCase& c, std::ostream* os) { *os << c.name; }

class ImageGeometryTest : public ImageInputTest, public testing::WithParamInterface<GeometryCase> {};

TEST_P(ImageGeometryTest, ImageIsScaledToTheMarginsAndCentred) {
  const GeometryCase& c = GetParam();
  converter.settings.set("pagesize", c.pagesize);
  converter.settings.set("page_orientation", c.orientation);
  converter.settings.set("page_margins", c.margins);
  const std::string input = in / c.file;
  test::save_picture({c.image_width, c.image_height, {kBlue}}, input);

  const std::string output = convert(input);
  const auto facts = test::read_pdf(output);
  ASSERT_EQ(facts.pages, 1);
  EXPECT_NEAR(facts.sizes[0].width, c.page_width, 0.01);
  EXPECT_NEAR(facts.sizes[0].height, c.page_height, 0.01);
  const auto placed = test::placed_image(output);
  EXPECT_EQ(placed.width, c.image_width);
  EXPECT_EQ(placed.height, c.image_height);
  EXPECT_NEAR(placed.e, c.x, 0.01);
  EXPECT_NEAR(placed.f, c.y, 0.01);
  EXPECT_NEAR(placed.a, c.width, 0.01);
  EXPECT_NEAR(placed.d, c.height, 0.01);
  EXPECT_EQ(placed.b, 0);
  EXPECT_EQ(placed.c, 0);
  EXPECT_TRUE(test::qpdf_check_clean(output));
}

INSTANTIATE_TEST_SUITE_P(
    Pages, ImageGeometryTest,
    testing::Values(GeometryCase{"Photo", "A4", "Portrait", "Normal (1 inch)", "photo.jpg", 4000, 3000, 595.2756,
                                 841.8898, 72, 251.72, 451.28, 338.46},
                    GeometryCase{"UprightPhoto", "A4", "Portrait", "Normal (1 inch)", "upright.jpg", 3000, 4000,
                                 595.2756, 841.8898, 72, 120.09, 451.28, 601.70},
                    GeometryCase{"SmallIconIsEnlarged", "A4", "Portrait", "Normal (1 inch)", "icon.png", 100, 50,
                                 595.2756, 841.8898, 72, 308.13, 451.28, 225.64},
                    GeometryCase{"Landscape", "A4", "Landscape", "Normal (1 inch)", "photo.jpg", 4000, 3000, 841.8898,
                                 595.2756, 120.09, 72, 601.70, 451.28},
                    // Touches the left and right edges of the page.
                    GeometryCase{"NoMargins", "A4", "Portrait", "None", "photo.png", 400, 300, 595.2756, 841.8898, 0,
                                 197.72, 595.2756, 446.46},
                    GeometryCase{"LetterWithLargeMargins", "Letter", "Auto", "Large (1.5 inch)", "tall.gif", 100, 400,
                                 612, 792, 234, 108, 144, 576}),
    [](const auto& info) { return info.param.name; });

// --- the route without pdf-layout -------------------------------------------------

TEST_F(ImageInputTest, WithoutLayoutThePageHasTheImagesSizeAtTheQualityResolution) {
  registry->replace("pdf-layout", nullptr);
  // Letter and the large margins have no effect on this route: the page is 4000 / 300 * 72 = 960
  // points wide at 300 DPI and 4000 at 72, and the image fills it from corner to corner.
  converter.settings.set("pagesize", std::string("Letter"));
  converter.settings.set("page_margins", std::string("Large (1.5 inch)"));
  const std::string input = in / "photo.png";
  test::save_picture({4000, 3000, {kRed, kGreen, kBlue, kYellow}}, input);

  for (const auto& [quality, page_width, page_height] :
       {std::tuple{"High (300 DPI)", 960.0, 720.0}, std::tuple{"Low (72 DPI)", 4000.0, 3000.0}}) {
    converter.settings.set("quality", std::string(quality));
    const std::string output = convert(input);
    const auto facts = test::read_pdf(output);
    EXPECT_NEAR(facts.sizes.at(0).width, page_width, 0.01) << quality;
    EXPECT_NEAR(facts.sizes.at(0).height, page_height, 0.01) << quality;
    const auto placed = test::placed_image(output);
    EXPECT_EQ(placed.filter, "/DCTDecode");
    EXPECT_EQ(placed.width, 4000);
    EXPECT_NEAR(placed.a, page_width, 0.01);
    EXPECT_NEAR(placed.d, page_height, 0.01);
    EXPECT_EQ(placed.e, 0);
    EXPECT_EQ(placed.f, 0);
    EXPECT_TRUE(test::qpdf_check_clean(output));
  }
  // Two opposite corners are enough: a mirrored picture would show green or blue here, and one
  // turned by 180 degrees would have red and yellow exchanged.
  EXPECT_COLOUR(test::colour_in_image(out / "photo.pdf", 0.25, 0.25), kRed);
  EXPECT_COLOUR(test::colour_in_image(out / "photo.pdf", 0.75, 0.75), kYellow);
}

TEST_F(ImageInputTest, WithoutLayoutTheJpegHasTheConfiguredQuality) {
  registry->replace("pdf-layout", nullptr);
  // Noise, so that the quality shows in the size.
  std::mt19937 random(7);
  std::string rows;
  for (int i = 0; i < 200 * 150 * 3; ++i) rows += static_cast<char>(random() & 0xFF);
  const std::string input = in.write("noise.png", test::png_bytes({200, 150, 2, 8, "", "", rows}));

  converter.settings.set("img_quality", 50LL);
  const auto low = std::filesystem::file_size(convert(input));
  converter.settings.set("img_quality", 100LL);
  const auto high = std::filesystem::file_size(convert(input));
  EXPECT_GT(high, low * 2);
}

// --- lossless on the usual route ---------------------------------------------------

TEST_F(ImageInputTest, JpegIsEmbeddedByteForByte) {
  for (const bool grey : {false, true}) {
    const std::string input = in / (grey ? "grey.jpg" : "colour.jpg");
    // The bracketed options are for libvips alone; the file's name is input without them.
    test::save_picture({320, 240, {kRed, kGreen, kBlue, kYellow}, 1, grey}, input + "[Q=85]");
    const std::string output = convert(input);

    const auto placed = test::placed_image(output);
    EXPECT_EQ(placed.filter, "/DCTDecode");
    EXPECT_EQ(placed.colour_space, grey ? "/DeviceGray" : "/DeviceRGB");
    TempDir extracted;
    // -all writes a JPEG out as it is stored, without decoding it, so the comparison below is of
    // the embedded bytes. The list of one file also rules out a separate mask.
    ASSERT_EQ(test::run({"pdfimages", "-all", output, extracted / "img"}).status, 0);
    ASSERT_EQ(extracted.files(), std::vector<std::string>{"img-000.jpg"});
    EXPECT_EQ(test::read_file(extracted / "img-000.jpg"), test::read_file(input)) << input;
    EXPECT_TRUE(test::qpdf_check_clean(output));
  }
}

TEST_F(ImageInputTest, OtherKindsAreStoredWithoutLoss) {
  // A PNG of many colours comes back pixel for pixel.
  std::mt19937 random(11);
  std::string rows;
  for (int i = 0; i < 64 * 48 * 3; ++i) rows += static_cast<char>(random() & 0xFF);
  const std::string input = in.write("many.png", test::png_bytes({64, 48, 2, 8, "", "", rows}));
  const std::string output = convert(input);
  EXPECT_EQ(test::placed_image(output).filter, "/FlateDecode");

  TempDir extracted;
  ASSERT_EQ(test::run({"pdfimages", "-png", output, extracted / "img"}).status, 0);
  test::resave(extracted / "img-000.png", extracted / "back.ppm");
  const std::string ppm = test::read_file(extracted / "back.ppm");
  // The pixels are the end of a PPM, so the last 64 * 48 * 3 = 9216 bytes are compared and the
  // header's length does not matter.
  EXPECT_EQ(ppm.substr(ppm.size() - rows.size()), rows);
}

TEST_F(ImageInputTest, BlackAndWhiteImagesStayOneBit) {
  // 16 x 2 pixels: white and black by turns, then a white row.
  const std::string rows = std::string("\xAA\x55", 2) + std::string("\xFF\xFF", 2);
  // Each row is two bytes, the leftmost pixel in the high bit: AA is 10101010 and starts white, 55
  // is 01010101 and starts black.
  const std::string output = convert(in.write("lines.png", test::png_bytes({16, 2, 0, 1, "", "", rows})));
  const auto placed = test::placed_image(output);
  EXPECT_EQ(placed.bits, 1);
  EXPECT_EQ(placed.colour_space, "/DeviceGray");
  EXPECT_COLOUR(test::colour_in_image(output, 0.5 / 16, 0.25), kWhite);
  EXPECT_COLOUR(test::colour_in_image(output, 1.5 / 16, 0.25), kBlack);
  EXPECT_COLOUR(test::colour_in_image(output, 0.5 / 16, 0.75), kWhite);
  EXPECT_TRUE(test::qpdf_check_clean(output));
}

// --- transparency and pixel formats ------------------------------------------------

struct PixelsCase {
  std::string name;
  std::string file;
  test::PngFixture png;  // 20 x 10: the left half transparent where the kind allows it
  Rgb left, right;    // as shown
};
void PrintTo(const PixelsCase& c, std::ostream* os) { *os << c.name; }

// Ten rows of 20 pixels, which fits the 20 x 10 cases only. left and right are one pixel each,
// with as many bytes as colour type and depth need: 6 for 16-bit RGB.
std::string halves(const std::string& left, const std::string& right) {
  std::string rows;
  for (int y = 0; y < 10; ++y) rows += test::repeat_pixel(left, 10) + test::repeat_pixel(right, 10);
  return rows;
}

class ImagePixelsTest : public ImageInputTest, public testing::WithParamInterface<PixelsCase> {};

TEST_P(ImagePixelsTest, ShowsTheImageWithTransparencyOnWhite) {
  const PixelsCase& c = GetParam();
  const std::string png = in.write(c.name + ".png", test::png_bytes(c.png));
  std::string input = png;
  // input is set inside the call, so the conversion below gets the re-saved file and not the PNG.
  if (c.file != "png") test::resave(png, input = in / (c.name + "." + c.file));

  const std::string output = convert(input);
  EXPECT_COLOUR(test::colour_in_image(output, 0.25, 0.5), c.left);
  EXPECT_COLOUR(test::colour_in_image(output, 0.75, 0.5), c.right);
  EXPECT_TRUE(test::qpdf_check_clean(output));
}

// The lengths are given because the constructor would otherwise stop at the first zero byte. The
// clear pixel is red, so a lost alpha would show as red and not white.
const std::string kRgbaClearRed("\xFF\x00\x00\x00", 4), kRgbaBlue("\x00\x00\xFF\xFF", 4);

// What tRNS holds depends on the colour type. For a palette it is one alpha byte per entry, and
// entries without one are opaque: the single zero byte hides entry 0 and leaves entry 1 blue. For
// grey and RGB it is the one colour that is transparent, in two bytes per channel even at 8 bits,
// hence 2 and 6 bytes.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ImagePixelsTest,
    testing::Values(
        PixelsCase{"Rgba", "png", {20, 10, 6, 8, "", "", halves(kRgbaClearRed, kRgbaBlue)}, kWhite, kBlue},
        // The hidden palette colour is black: it must not show.
        PixelsCase{"PaletteWithTransparentColour",
                   "png",
                   {20, 10, 3, 8, std::string("\0\0\0\0\0\xFF", 6), std::string("\0", 1),
                    halves(std::string("\0", 1), "\x01")},
                   kWhite,
                   kBlue},
        PixelsCase{"GreyWithAlpha",
                   "png",
                   {20, 10, 4, 8, "", "", halves(std::string("\0\0", 2), std::string("\0\xFF", 2))},
                   kWhite,
                   kBlack},
        PixelsCase{"GreyWithTransparentValue",
                   "png",
                   {20, 10, 0, 8, "", std::string("\0\0", 2), halves(std::string("\0", 1), "\x80")},
                   kWhite,
                   {128, 128, 128}},
        PixelsCase{"RgbWithTransparentColour",
                   "png",
                   {20, 10, 2, 8, "", std::string(6, '\0'), halves(std::string(3, '\0'), std::string("\0\xFF\0", 3))},
                   kWhite,
                   kGreen},
        PixelsCase{
            "SixteenBitRgb",
            "png",
            {20, 10, 2, 16, "", "", halves(std::string("\xFF\xFF\0\0\0\0", 6), std::string("\0\0\0\0\xFF\xFF", 6))},
            kRed,
            kBlue},
        PixelsCase{
            "GifWithTransparentColour", "gif", {20, 10, 6, 8, "", "", halves(kRgbaClearRed, kRgbaBlue)}, kWhite, kBlue},
        PixelsCase{"TiffWithAlpha", "tif", {20, 10, 6, 8, "", "", halves(kRgbaClearRed, kRgbaBlue)}, kWhite, kBlue},
        PixelsCase{"Bmp",
                   "bmp",
                   {20, 10, 2, 8, "", "", halves(std::string("\xFF\0\0", 3), std::string("\0\0\xFF", 3))},
                   kRed,
                   kBlue}),
    [](const auto& info) { return info.param.name; });

TEST_F(ImageInputTest, CmykJpegIsShownInRgb) {
  const std::string input = in / "cmyk.jpg";
  test::save_cmyk_jpeg({40, 30, {kRed, kGreen, kBlue, kYellow}}, input);
  const std::string output = convert(input);
  EXPECT_EQ(test::placed_image(output).colour_space, "/DeviceRGB");
  // The way to CMYK and back shifts colours a little, which near's tolerance of 40 allows for.
  EXPECT_COLOUR(test::colour_in_image(output, 0.25, 0.25), kRed);
  EXPECT_COLOUR(test::colour_in_image(output, 0.75, 0.75), kYellow);
}

TEST_F(ImageInputTest, MultiFrameFilesGiveTheirFirstFrame) {
  for (const std::string name : {"animated.gif", "pages.tif"}) {
    test::save_frames(30, 20, {kRed, kBlue, kGreen}, in / name);
    const std::string output = convert(in / name);
    EXPECT_EQ(test::read_pdf(output).pages, 1);
    // 60 would mean that the three frames were taken as one tall picture.
    EXPECT_EQ(test::placed_image(output).height, 20) << name;
    EXPECT_COLOUR(test::colour_in_image(output, 0.5, 0.5), kRed);
  }
}

// --- failures ------------------------------------------------------------------------

TEST_F(ImageInputTest, UnreadableFilesFailWithAReasonAndLeaveNoOutput) {
  test::save_picture({300, 200, {kRed, kGreen, kBlue, kYellow}}, in / "whole.jpg");
  const std::string jpeg = test::read_file(in / "whole.jpg");
  // The cut JPEG still begins like a whole one, so looking at its first bytes is not enough to
  // refuse it. The cut PNG keeps its signature and header chunk, 8 + 25 bytes, and loses its end.
  const std::vector<std::string> inputs = {
      in.write("cut.jpg", jpeg.substr(0, jpeg.size() / 2)),
      in.write("empty.png", ""),
      in.write("notes.png", "These are notes, not a picture.\n"),
      in.write("cut.png", test::png_bytes({20, 10, 6, 8, "", "", halves(kRgbaClearRed, kRgbaBlue)}).substr(0, 60)),
  };
  for (const std::string& input : inputs) {
    try {
      convert(input);
      ADD_FAILURE() << input << " converted";
    } catch (const ConversionError& e) {
      const std::string message = e.what();
      // rfind from position 0 tests whether the message starts with the prefix; the next check
      // wants a reason of more than 5 characters after it.
      EXPECT_EQ(message.rfind("Error converting image: ", 0), 0u) << message;
      EXPECT_GT(message.size(), std::string("Error converting image: ").size() + 5) << message;
    }
    EXPECT_TRUE(out.files().empty()) << input;
  }
}

TEST_F(ImageInputTest, ImagesConvertOnSeveralThreadsAtOnce) {
  std::vector<std::string> inputs;
  const std::vector<Rgb> colours = {kRed, kGreen, kBlue, kYellow};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    inputs.push_back(in / ("p" + std::to_string(i) + (i % 2 ? ".png" : ".tif")));
    test::save_picture({600, 400, {colours[i]}}, inputs.back());
  }
  // Sized before the threads start, so each thread writes to an element of its own and nothing
  // moves.
  std::vector<std::string> outputs(inputs.size());
  std::vector<std::thread> threads;
  // i is captured by value because the loop goes on changing it. An exception leaving convert on
  // one of these threads would end the whole test program.
  for (std::size_t i = 0; i < inputs.size(); ++i) threads.emplace_back([&, i] { outputs[i] = convert(inputs[i]); });
  for (auto& t : threads) t.join();
  for (std::size_t i = 0; i < inputs.size(); ++i)
    EXPECT_COLOUR(test::colour_in_image(outputs[i], 0.5, 0.5), colours[i]);
}

// libvips would otherwise set it as it starts, on a conversion thread, while the
// window's thread reads the environment.
TEST(ImageLibraryTest, VipsHomeIsSetBeforeAnyConversionStarts) {
  // Asks only whether the variable is set, not for its value.
  EXPECT_NE(std::getenv("VIPSHOME"), nullptr);
}

}  // namespace
}  // namespace talvorin
