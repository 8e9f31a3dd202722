// libFuzzer target for the DOCX reader. An input that starts as a ZIP file does is read
// as a whole package; any other is the document part of an otherwise sound package, so
// that the fuzzer reaches the body reader without having to find ZIP's structure
// first. That package's parts are stored, not deflated: deflating them anew for every
// input cost far more than reading them.
//
//   build-fuzz/fuzz/docx_reader_fuzz -max_len=65536 corpus/ ../tests/fixtures/docx
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>

#include "backends/api/docx_reader.h"
#include "docx/docx_packages.h"
#include "scratch_file.h"

extern "C" void* talvorin_backend_entry(std::string* error);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace talvorin;
  static auto* reader = static_cast<backends::DocxReader*>(talvorin_backend_entry(nullptr));
  static const fuzz::ScratchFile file("docx-fuzz.docx");
  const std::string input(reinterpret_cast<const char*>(data), size);
  if (input.starts_with("PK"))
    std::ofstream(file.path, std::ios::binary | std::ios::trunc) << input;
  else
    test::write_zip(file.path, test::stored(test::docx_parts(input)));
  try {
    reader->read(file.path);
  } catch (const std::runtime_error&) {
  }
  return 0;
}
