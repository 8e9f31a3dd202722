#include <gtest/gtest.h>

#include "converter/pdf_converter.h"
#include "image/image_fixtures.h"
#include "support/test_support.h"

namespace talvorin {
namespace {

using test::Rgb;

// Upright, the picture is wider than high: red, green / blue, yellow.
const test::Picture kUpright{60, 40, {test::kRed, test::kGreen, test::kBlue, test::kYellow}};

struct Route {
  std::string name;
  std::string suffix;
  bool layout;
};
void PrintTo(const Route& c, std::ostream* os) { *os << c.name; }

class ImageOrientationTest : public testing::TestWithParam<std::tuple<int, Route>> {
 protected:
  // The quadrant colours of the drawn image, top left to bottom right, and whether
  // it was drawn wider than high.
  std::pair<std::vector<Rgb>, bool> drawn(const std::string& pdf, int dpi) {
    const test::Raster raster(pdf, dpi);
    const std::vector<int> box = raster.drawn_box();
    std::vector<Rgb> colours;
    for (double fy : {0.25, 0.75})
      for (double fx : {0.25, 0.75})
        colours.push_back(raster.at(box[0] + static_cast<int>(fx * (box[2] - box[0])),
                                    box[1] + static_cast<int>(fy * (box[3] - box[1]))));
    return {colours, box[2] - box[0] > box[3] - box[1]};
  }

  std::shared_ptr<BackendRegistry> registry = test::registry_with({"pdf-pages", "pdf-layout"});
  PDFConverter converter{registry};
  test::TempDir in, out;
};

TEST_P(ImageOrientationTest, AutoRotateTurnsThePictureUpright) {
  const auto& [orientation, route] = GetParam();
  if (!route.layout) {
    registry->replace("pdf-layout", nullptr);
    converter.settings.set("quality", std::string("Low (72 DPI)"));  // a page of 60 x 40 points
  }
  const std::string input = in / ("turned" + route.suffix);
  test::save_turned_picture(kUpright, orientation, input);
  // The picture as a camera stores it: libvips, turning it by the same tag, agrees.
  ASSERT_TRUE(test::near(test::quadrants_upright_by_vips(input)[1], test::kGreen));

  const auto [colours, wide] = drawn(converter.convert_to_pdf(input, out.path()), route.layout ? 20 : 72);
  EXPECT_TRUE(wide);
  for (std::size_t i = 0; i < 4; ++i)
    EXPECT_TRUE(test::near(colours[i], kUpright.colours[i]))
        << "quadrant " << i << ": " << test::describe(colours[i]) << " is not " << test::describe(kUpright.colours[i]);
}

INSTANTIATE_TEST_SUITE_P(Orientations, ImageOrientationTest,
                         testing::Combine(testing::Range(1, 9), testing::Values(Route{"JpegBytes", ".jpg", true},
                                                                                Route{"TiffPixels", ".tif", true},
                                                                                Route{"WithoutLayout", ".jpg", false})),
                         [](const auto& info) {
                           return std::get<1>(info.param).name + std::to_string(std::get<0>(info.param));
                         });

TEST(ImageOrientationOffTest, WithoutAutoRotateThePictureStaysAsStored) {
  auto registry = test::registry_with({"pdf-pages", "pdf-layout"});
  PDFConverter converter{registry};
  converter.settings.set("auto_rotate", false);
  test::TempDir in, out;
  const std::string input = in / "camera.jpg";
  test::save_turned_picture(kUpright, 6, input);

  const std::string output = converter.convert_to_pdf(input, out.path());
  const test::Raster raster(output, 20);
  const std::vector<int> box = raster.drawn_box();
  EXPECT_LT(box[2] - box[0], box[3] - box[1]);  // on its side: higher than wide
  // Stored turned a quarter anticlockwise: the upright top right is now top left.
  EXPECT_TRUE(test::near(raster.at(box[0] + 2, box[1] + 2), test::kGreen));
  EXPECT_TRUE(test::near(raster.at(box[2] - 2, box[3] - 2), test::kBlue));
}

}  // namespace
}  // namespace talvorin
