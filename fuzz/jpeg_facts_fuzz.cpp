// libFuzzer target for the JPEG marker walk: the input is the file, and also the
// payload of an EXIF segment.
//
//   build-fuzz/fuzz/jpeg_facts_fuzz -max_len=65536 corpus/ samples/jpg-sample.jpg
#include <cstdint>
#include <string_view>

#include "converter/jpeg_facts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (const auto facts = talvorin::image::read_jpeg_facts(bytes))
    if (facts->orientation < 1 || facts->orientation > 8) __builtin_trap();
  const int orientation = talvorin::image::exif_orientation(bytes);
  if (orientation < 1 || orientation > 8) __builtin_trap();
  return 0;
}
