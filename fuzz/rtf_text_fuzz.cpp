// libFuzzer target for the RTF text reader: the input is the document.
//
//   build-fuzz/fuzz/rtf_text_fuzz -max_len=65536 corpus/ samples/rtf-sample.rtf
#include <cstdint>
#include <string_view>

#include "converter/rtf_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  talvorin::rtf_paragraphs(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
