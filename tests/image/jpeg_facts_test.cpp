/*
 * Checks a JPEG marker reader against files saved on the spot and against streams cut or put
 * together by hand. The parameterised cases save one 48 by 32 picture with differing options, read
 * the bytes back and compare size, component count, orientation and the embeddable flag. The
 * remaining tests give it cut-off streams, a four-component picture and bare Exif blocks.
 */
#include "converter/jpeg_facts.h"

#include <gtest/gtest.h>

#include "image/image_fixtures.h"
#include "support/test_support.h"

namespace talvorin::image {
namespace {

const test::Picture kPicture{48, 32, {test::kRed, test::kGreen, test::kBlue, test::kYellow}};

struct FactsCase {
  std::string name;
  std::string options;  // libvips' saving options
  bool grey = false;
  int orientation = 1;
  int components;
  bool embeddable;
};
void PrintTo(const FactsCase& c, std::ostream* os) { *os << c.name; }

class JpegFactsTest : public testing::TestWithParam<FactsCase> {};

TEST_P(JpegFactsTest, MarkersTellSizeComponentsOrientationAndWhetherToEmbed) {
  const FactsCase& c = GetParam();
  test::TempDir dir;
  test::Picture picture = kPicture;
  picture.grey = c.grey;
  picture.orientation = c.orientation;
  // libvips takes bracketed options off the end of the file name, so "a.jpg[interlace]" still
  // writes the a.jpg that is read back below.
  test::save_picture(picture, dir / ("a.jpg" + c.options));

  const auto facts = read_jpeg_facts(test::read_file(dir / "a.jpg"));
  ASSERT_TRUE(facts);
  // The size is that of the stored pixels: with orientation 6, a quarter turn, it is still 48 by
  // 32 and not swapped.
  EXPECT_EQ(facts->width, 48);
  EXPECT_EQ(facts->height, 32);
  EXPECT_EQ(facts->components, c.components);
  EXPECT_EQ(facts->orientation, c.orientation);
  EXPECT_EQ(facts->embeddable, c.embeddable);
}

INSTANTIATE_TEST_SUITE_P(Kinds, JpegFactsTest,
                         testing::Values(FactsCase{"Baseline", "", false, 1, 3, true},
                                         FactsCase{"Grey", "", true, 1, 1, true},
                                         FactsCase{"Progressive", "[interlace]", false, 1, 3, true},
                                         FactsCase{"TurnedByCamera", "", false, 6, 3, true},
                                         FactsCase{"Mirrored", "[interlace]", false, 2, 3, true}),
                         [](const auto& info) { return info.param.name; });

TEST(JpegFactsStreamTest, OnlyWholeStreamsAreRead) {
  test::TempDir dir;
  test::save_picture(kPicture, dir / "a.jpg");
  const std::string jpeg = test::read_file(dir / "a.jpg");
  EXPECT_TRUE(read_jpeg_facts(jpeg + "trailing bytes some cameras add"));
  EXPECT_FALSE(read_jpeg_facts(jpeg.substr(0, jpeg.size() - 2)));  // no end-of-image marker
  EXPECT_FALSE(read_jpeg_facts(jpeg.substr(0, jpeg.size() / 2)));
  EXPECT_FALSE(read_jpeg_facts(jpeg.substr(0, 20)));
  EXPECT_FALSE(read_jpeg_facts("\xFF\xD8\xFF\xD9"));  // no frame at all
  EXPECT_FALSE(read_jpeg_facts("GIF89a"));
}

TEST(JpegFactsStreamTest, CmykIsNotEmbedded) {
  test::TempDir dir;
  test::save_cmyk_jpeg(kPicture, dir / "cmyk.jpg");
  const auto facts = read_jpeg_facts(test::read_file(dir / "cmyk.jpg"));
  ASSERT_TRUE(facts);
  EXPECT_EQ(facts->components, 4);
  EXPECT_FALSE(facts->embeddable);
}

TEST(JpegFactsExifTest, OrientationIsReadInBothByteOrders) {
  // The length of 28 is given because the text holds zero bytes and would otherwise end after
  // "Exif". Both blocks hold one directory entry, tag 0x0112, with the value 6 here and 8 in the
  // other byte order.
  const std::string little("Exif\0\0II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0\x06\0\0\0", 28);
  const std::string big("Exif\0\0MM\0*\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x08\0\0", 28);
  EXPECT_EQ(exif_orientation(little), 6);
  EXPECT_EQ(exif_orientation(big), 8);
  // Twenty bytes end after the entry's type, before its count and value, so the default of 1 is
  // returned.
  EXPECT_EQ(exif_orientation(little.substr(0, 20)), 1);  // cut short
  EXPECT_EQ(exif_orientation("XMP data"), 1);
}

}  // namespace
}  // namespace talvorin::image
