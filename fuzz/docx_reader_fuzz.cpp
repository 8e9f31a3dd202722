// libFuzzer target for the DOCX reader. The first byte picks what the rest is: a whole
// package (odd), or the document part of an otherwise sound package (even), so that
// the fuzzer reaches the body reader without having to find ZIP's structure first.
//
//   build-fuzz/fuzz/docx_reader_fuzz -max_len=65536 corpus/ ../tests/fixtures/docx
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>

#include "backends/api/docx_reader.h"
#include "docx/docx_packages.h"

extern "C" void* talvorin_backend_entry(std::string* error);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace talvorin;
  static auto* reader = static_cast<backends::DocxReader*>(talvorin_backend_entry(nullptr));
  static const std::string path = "/tmp/talvorin-docx-fuzz-" + std::to_string(::getpid()) + ".docx";
  if (size == 0) return 0;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 2)
    std::ofstream(path, std::ios::binary | std::ios::trunc) << rest;
  else
    test::write_zip(path, test::docx_parts(rest));
  try {
    reader->read(path);
  } catch (const std::runtime_error&) {
  }
  return 0;
}
