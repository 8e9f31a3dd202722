// libFuzzer target for the workbook reader. An input that starts as a ZIP file does is
// read as a whole XLSX file; any other is the sheet part of an otherwise sound XLSX
// package, so that the fuzzer reaches the sheet reader without having to find ZIP's
// structure first. That package's parts are stored: deflating them anew for every
// input cost far more than reading them. An XLS file goes to our own record reader
// alone: FreeXL is not ours to fuzz (1.0.6 reads past a stack buffer on some damaged
// files; in a normal build that ends in an encoding error).
//
//   build-fuzz/fuzz/workbook_reader_fuzz -max_len=65536 corpus/ ../tests/fixtures/tables
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>

#include "backends/api/workbook_reader.h"
#include "backends/workbook-reader/compound_file.h"
#include "backends/workbook-reader/xls_records.h"
#include "scratch_file.h"
#include "tables/workbook_packages.h"

extern "C" void* talvorin_backend_entry(std::string* error);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace talvorin;
  static auto* reader = static_cast<backends::WorkbookReader*>(talvorin_backend_entry(nullptr));
  static const fuzz::ScratchFile file("workbook-fuzz");
  const std::string input(reinterpret_cast<const char*>(data), size);
  try {
    if (backends::workbook::is_compound_file(input)) {
      if (const auto stream = backends::workbook::read_compound_stream(input, "Workbook"))
        backends::workbook::read_record_cells(*stream);
      return 0;
    }
    if (input.starts_with("PK")) {
      std::ofstream(file.path, std::ios::binary | std::ios::trunc) << input;
    } else {
      auto parts = test::without_part(test::handmade_workbook(), test::kSecondSheetPart);
      parts.push_back({test::kSecondSheetPart, input});
      test::write_zip(file.path, test::stored(parts));
    }
    reader->read(file.path, 20);
  } catch (const std::runtime_error&) {
  }
  return 0;
}
