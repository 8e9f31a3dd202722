/*
 * Runs HEIC files through the PDF converter and reads the resulting PDFs back. Inputs come from
 * heif-enc or are a few bytes written by hand; a test then checks either the drawn image or the
 * exact failure message. Some tests remove or swap modules in the registry they share with the
 * converter to reach the other routes. Meanwhile TMPDIR points at a folder of the test's own,
 * which must be empty at the end.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "backends/api/pdf_layout.h"
#include "converter/conversion_error.h"
#include "converter/pdf_converter.h"
#include "image/image_fixtures.h"
#include "support/test_support.h"

namespace talvorin {
namespace {

using test::TempDir;

const std::string kNeedsHeifCodec = "HEIC conversion requires libheif1. Install with: apt-get install libheif1";

// A layout whose image pages cannot be written.
class FullDiskLayout final : public backends::PdfLayout {
 public:
  // Both ways of writing throw the same text, so the expected message does not depend on which one
  // the converter calls.
  std::unique_ptr<backends::FlowDocument> create_document(const std::string&, PageSize,
                                                          std::optional<Margins>) override {
    throw std::runtime_error("no space left on device");
  }
  void write_image_page(const std::string&, PageSize, Rect, const ImageData&) override {
    throw std::runtime_error("no space left on device");
  }
};

class HeicInputTest : public testing::Test {
 protected:
  void SetUp() override {
    // The converter's temporary JPEG goes here, where the test can look for it.
    const char* old = std::getenv("TMPDIR");
    // Copied before setenv, which may invalidate the pointer getenv gave.
    saved_tmpdir_ = old ? old : "";
    had_tmpdir_ = old != nullptr;
    setenv("TMPDIR", temp.path().c_str(), 1);
  }
  void TearDown() override {
    // A TMPDIR that was unset is removed again, not set to an empty string; had_tmpdir_ keeps the
    // two cases apart.
    if (had_tmpdir_)
      setenv("TMPDIR", saved_tmpdir_.c_str(), 1);
    else
      unsetenv("TMPDIR");
    EXPECT_TRUE(temp.files().empty()) << "a temporary file remains";
  }

  // A HEIC made by libheif's own encoder from a PNG of the picture.
  std::string heic(const std::string& name, const test::Picture& picture, bool alpha = false) {
    const std::string png = in / (name + ".png");
    if (alpha) {
      // The colours of picture are not used here: the left half is red with alpha 0, the right
      // half opaque blue. At a width of 64 that is 32 pixels each; an odd width gives the right
      // half one more.
      std::string rows;
      for (int y = 0; y < picture.height; ++y)
        rows += test::repeat_pixel(std::string("\xFF\0\0\0", 4), picture.width / 2) +
                test::repeat_pixel(std::string("\0\0\xFF\xFF", 4), picture.width - picture.width / 2);
      in.write(name + ".png", test::png_bytes({picture.width, picture.height, 6, 8, "", "", rows}));
    } else {
      test::save_picture(picture, png);
    }
    const std::string path = in / (name + ".heic");
    const auto r = test::run({"heif-enc", "-q", "90", png, "-o", path});
    if (r.status != 0) throw std::runtime_error("heif-enc failed: " + r.err);
    return path;
  }

  // A conversion that succeeds gives "(converted)", which no expected message equals. Exceptions
  // of other types pass through and fail the test.
  std::string failure_of(const std::string& input) {
    try {
      converter.convert_to_pdf(input, out.path());
    } catch (const ConversionError& e) {
      return e.what();
    }
    return "(converted)";
  }

  // Declared before converter, which is initialised from it; members are built in this order.
  std::shared_ptr<BackendRegistry> registry = test::registry_with({"pdf-pages", "pdf-layout", "heif-codec"});
  PDFConverter converter{registry};
  TempDir in, out, temp;

 private:
  std::string saved_tmpdir_;
  bool had_tmpdir_ = false;
};

TEST_F(HeicInputTest, RealHeicPhotoConverts) {
  ASSERT_TRUE(registry->available("heif-codec")) << registry->load_error("heif-codec");
  const std::string input = heic("photo", {64, 48, {test::kRed, test::kGreen, test::kBlue, test::kYellow}});

  const std::string output = converter.convert_to_pdf(input, out.path());
  const auto placed = test::placed_image(output);
  EXPECT_EQ(placed.width, 64);
  EXPECT_EQ(placed.height, 48);
  EXPECT_EQ(placed.filter, "/DCTDecode");
  // A4 is 595.28 points wide; less two margins of 72 that leaves 451.28.
  EXPECT_NEAR(placed.a, 451.28, 0.01);
  EXPECT_TRUE(test::near(test::colour_in_image(output, 0.25, 0.25), test::kRed));
  EXPECT_TRUE(test::near(test::colour_in_image(output, 0.75, 0.25), test::kGreen));
  EXPECT_TRUE(test::near(test::colour_in_image(output, 0.25, 0.75), test::kBlue));
  EXPECT_TRUE(test::qpdf_check_clean(output));
  EXPECT_EQ(test::read_pdf(output).info.at("Subject"), "Converted from .HEIC");
}

TEST_F(HeicInputTest, TransparentPartsOfAHeicAreWhite) {
  const std::string output = converter.convert_to_pdf(heic("logo", {64, 48, {}}, true), out.path());
  // Red here would mean that the alpha was dropped and the hidden colour shown.
  EXPECT_TRUE(test::near(test::colour_in_image(output, 0.2, 0.5), test::kWhite));
  EXPECT_TRUE(test::near(test::colour_in_image(output, 0.8, 0.5), test::kBlue));
}

TEST_F(HeicInputTest, WithoutTheLayoutTheHeicGoesThroughTheCodecsPdfWriter) {
  registry->replace("pdf-layout", nullptr);
  const std::string output = converter.convert_to_pdf(heic("photo", {300, 150, {test::kGreen}}), out.path());
  EXPECT_NEAR(test::read_pdf(output).sizes.at(0).width, 72, 0.01);  // 300 pixels at 300 DPI
  EXPECT_TRUE(test::near(test::colour_in_image(output, 0.5, 0.5), test::kGreen));
}

TEST_F(HeicInputTest, WithoutHeifCodecTheMessageNamesThePackage) {
  const std::string input = heic("photo", {16, 16, {test::kRed}});
  registry->replace("heif-codec", nullptr);
  EXPECT_EQ(failure_of(input), kNeedsHeifCodec);
  EXPECT_TRUE(out.files().empty());
}

TEST_F(HeicInputTest, UnidentifiableHeicGetsTheSameMessage) {
  // The codec is present in this test, yet content that is no photo, or none at all, gives the
  // message about the package.
  EXPECT_EQ(failure_of(in.write("notes.heic", "not a photo")), kNeedsHeifCodec);
  EXPECT_EQ(failure_of(in.write("empty.heic", "")), kNeedsHeifCodec);
  EXPECT_TRUE(out.files().empty());
}

TEST_F(HeicInputTest, OtherFailuresCarryBothPrefixesAndLeaveNoTemporaryFile) {
  FullDiskLayout full_disk;
  // full_disk is a local object passed by address, so it has to outlive the conversion below.
  registry->replace("pdf-layout", &full_disk);
  EXPECT_EQ(failure_of(heic("photo", {16, 16, {test::kRed}})),
            "Error converting HEIC image: Error converting image: no space left on device");
  EXPECT_TRUE(out.files().empty());
}

}  // namespace
}  // namespace talvorin
