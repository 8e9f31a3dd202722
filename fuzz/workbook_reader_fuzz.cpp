// libFuzzer target for the workbook reader. The first byte picks what the rest is: a
// whole file (odd), or the sheet part of an otherwise sound XLSX package (even), so
// that the fuzzer reaches the sheet reader without having to find ZIP's structure
// first. An XLS file goes to our own record reader alone: FreeXL is not ours to fuzz
// (1.0.6 reads past a stack buffer on some damaged files; in a normal build that
// ends in an encoding error).
//
//   build-fuzz/fuzz/workbook_reader_fuzz -max_len=65536 corpus/ ../tests/fixtures/tables
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>

#include "backends/api/workbook_reader.h"
#include "backends/workbook-reader/compound_file.h"
#include "backends/workbook-reader/xls_records.h"
#include "tables/workbook_packages.h"

extern "C" void* talvorin_backend_entry(std::string* error);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace talvorin;
  static auto* reader = static_cast<backends::WorkbookReader*>(talvorin_backend_entry(nullptr));
  static const std::string path = "/tmp/talvorin-workbook-fuzz-" + std::to_string(::getpid());
  if (size == 0) return 0;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 2 && backends::workbook::is_compound_file(rest)) {
    try {
      if (const auto stream = backends::workbook::read_compound_stream(rest, "Workbook"))
        backends::workbook::read_record_cells(*stream);
    } catch (const std::runtime_error&) {
    }
    return 0;
  }
  if (data[0] % 2) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << rest;
  } else {
    auto parts = test::without_part(test::handmade_workbook(), test::kSecondSheetPart);
    parts.push_back({test::kSecondSheetPart, rest});
    test::write_zip(path, parts);
  }
  try {
    reader->read(path, 20);
  } catch (const std::runtime_error&) {
  }
  return 0;
}
