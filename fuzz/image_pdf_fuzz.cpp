// libFuzzer target for the one-image PDF writer's inputs. The first eight bytes give
// the image's kind, size, channels, bits, orientation and placement; the rest is its
// data. Every write either throws or leaves a file that ends with %%EOF.
//
//   build-fuzz/fuzz/image_pdf_fuzz -max_len=65536 corpus/
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "pdfwrite/image_pdf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace talvorin;
  static const std::string path = "/tmp/talvorin-image-pdf-fuzz-" + std::to_string(::getpid()) + ".pdf";
  if (size < 8) return 0;
  ImageData image;
  image.kind = data[0] % 2 ? ImageData::Kind::Jpeg : ImageData::Kind::Pixels;
  image.width = static_cast<std::int8_t>(data[1]);
  image.height = static_cast<std::int8_t>(data[2]);
  image.channels = data[3] % 4;
  image.bits = data[4] % 9;
  image.orientation = data[5] % 10;
  image.data = std::string_view(reinterpret_cast<const char*>(data) + 8, size - 8);
  const Rect placement{static_cast<double>(static_cast<std::int8_t>(data[6])), 10,
                       static_cast<double>(static_cast<std::int8_t>(data[7])), 100};
  try {
    pdfwrite::write_image_pdf(path, PageSize{200, 300}, placement, image);
  } catch (const std::runtime_error&) {
    return 0;
  }
  std::ifstream in(path, std::ios::binary);
  const std::string written{std::istreambuf_iterator<char>(in), {}};
  if (written.size() < 6 || written.find("%%EOF", written.size() - 7) == std::string::npos) __builtin_trap();
  return 0;
}
