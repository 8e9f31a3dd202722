// libFuzzer target for the Markdown converter, cmark-gfm with our additions: the
// input is the document.
//
//   build-fuzz/fuzz/markdown_fuzz -max_len=16384 corpus/ samples/md-sample.md
#include <cstdint>
#include <string>
#include <string_view>

#include "backends/api/markdown_converter.h"

extern "C" void* talvorin_backend_entry(std::string* error);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static auto* converter =
      static_cast<talvorin::backends::MarkdownConverter*>(talvorin_backend_entry(nullptr));
  converter->to_html(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
