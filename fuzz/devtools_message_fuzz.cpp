// libFuzzer target for reading what Chromium sends over the DevTools pipe. The first
// byte sets how the reads cut the stream, the rest is the stream: NUL-ended messages,
// split as the reader thread splits them and then read as the waiters read them. The
// messages must not depend on how the reads cut the stream.
//
//   build-fuzz/fuzz/devtools_message_fuzz -max_len=16384 corpus/
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "backends/html-renderer/base64.h"
#include "backends/html-renderer/devtools_connection.h"

namespace {

using namespace talvorin::backends::chromium;

// What a waiter reads of a message: its route, an event's parts, a command's result
// and the data an IO.read result carries.
void read_as_waiters_do(const Json& message) {
  route_of(message);
  text_of(message, "method");
  const Json& params = member(message, "params");
  text_of(params, "sessionId");
  flag_of(params, "canceled");
  try {
    const Json result = result_of("IO.read", message);
    const std::string data = text_of(result, "data");
    if (flag_of(result, "base64Encoded")) {
      const std::string bytes = base64_decode(data);
      if (base64_decode(base64_encode(bytes)) != bytes) std::abort();
    }
  } catch (const std::runtime_error&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t read_size = 1 + data[0];
  std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);

  std::vector<Json> whole, in_pieces;
  MessageSplitter{}.add(stream, [&](Json message) { whole.push_back(std::move(message)); });
  MessageSplitter splitter;
  for (std::size_t at = 0; at < stream.size(); at += read_size)
    splitter.add(stream.substr(at, read_size), [&](Json message) { in_pieces.push_back(std::move(message)); });
  if (whole != in_pieces) std::abort();

  for (const Json& message : whole) read_as_waiters_do(message);
  return 0;
}
