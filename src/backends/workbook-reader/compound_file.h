// One stream of an OLE2 compound file (the container of XLS workbooks), read whole.
// Sector chains are followed with care: a chain that loops or leaves the file fails
// the read instead of running on.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace talvorin::backends::workbook {

// Whether the bytes start like a compound file.
bool is_compound_file(std::string_view head);

// The stream of that name (compared without regard to case), or none when the file
// has no such stream. Throws std::runtime_error when the file is damaged.
std::optional<std::string> read_compound_stream(std::string_view file, std::string_view stream_name);

}  // namespace talvorin::backends::workbook
