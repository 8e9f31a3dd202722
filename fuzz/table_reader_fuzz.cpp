// libFuzzer target for the CSV table reader: the input is the file.
//
//   build-fuzz/fuzz/table_reader_fuzz -max_len=65536 corpus/ ../tests/fixtures/tables
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>

#include "backends/api/table_reader.h"

extern "C" void* talvorin_backend_entry(std::string* error);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace talvorin;
  static auto* reader = static_cast<backends::TableReader*>(talvorin_backend_entry(nullptr));
  static const std::string path = "/tmp/talvorin-table-fuzz-" + std::to_string(::getpid()) + ".csv";
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);
  try {
    const backends::Table table = reader->read(path, 5);
    for (const auto& row : table.rows)
      if (row.size() != table.columns.size()) __builtin_trap();  // rows are as wide as the columns
  } catch (const std::runtime_error&) {
  }
  return 0;
}
