// libFuzzer target for the INI reader of settings files: the input is the file.
//
//   build-fuzz/fuzz/ini_sections_fuzz -max_len=16384 corpus/
#include <cstdint>
#include <string_view>

#include "converter/ini_sections.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    talvorin::read_ini_sections(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const talvorin::MalformedIni&) {
  }
  return 0;
}
