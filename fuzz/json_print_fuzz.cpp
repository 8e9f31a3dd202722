// libFuzzer target for the JSON re-printer: the input is the file. What it prints is
// JSON again, and printing that changes nothing.
//
//   build-fuzz/fuzz/json_print_fuzz -max_len=65536 corpus/ samples/json-sample.json
#include <cstdint>
#include <string>
#include <string_view>

#include "converter/json_print.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string printed;
  try {
    printed = talvorin::reprint_json(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const talvorin::JsonSyntaxError&) {
    return 0;
  }
  if (talvorin::reprint_json(printed) != printed) __builtin_trap();
  return 0;
}
