// libFuzzer target for reading what Chromium sends over the DevTools pipe: the input
// is the stream, NUL-ended messages, each read as the reader thread reads it.
//
//   build-fuzz/fuzz/devtools_message_fuzz -max_len=16384 corpus/
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "backends/html-renderer/devtools_connection.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace talvorin::backends::chromium;
  std::string_view stream(reinterpret_cast<const char*>(data), size);
  while (!stream.empty()) {
    const std::size_t end = stream.find('\0');
    const std::string_view text = stream.substr(0, end);
    stream.remove_prefix(end == std::string_view::npos ? stream.size() : end + 1);
    const Json message = Json::parse(text, nullptr, false);
    if (message.is_discarded()) continue;
    route_of(message);
    text_of(message, "method");
    flag_of(member(message, "params"), "canceled");
    try {
      result_of("Page.printToPDF", message);
    } catch (const std::runtime_error&) {
    }
  }
  return 0;
}
