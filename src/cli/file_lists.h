// Input files named in a list rather than on the command line: one path per line,
// or NUL-separated (what `find -print0` writes), so that any file name gets through.
#pragma once

#include <istream>
#include <string>
#include <vector>

namespace talvorin::cli {

// The paths in a list, in its order. Newline-separated: empty lines are skipped and
// one CR before a line's end is dropped (lists written on Windows); blanks stay, as
// they may be part of a name. NUL-separated: every byte but NUL belongs to a name,
// empty names are skipped.
std::vector<std::string> read_file_list(std::istream& in, bool nul_separated);

// The list in a file, or on standard input for "-". Throws std::invalid_argument
// naming the file when it cannot be read.
std::vector<std::string> read_file_list(const std::string& source, bool nul_separated);

}  // namespace talvorin::cli
