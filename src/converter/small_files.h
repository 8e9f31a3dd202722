// Small files read and written whole, as settings files and saved file lists are.
#pragma once

#include <cstdint>
#include <string>

namespace talvorin {

// The whole regular file at path, of at most largest bytes. Throws std::runtime_error
// with the reason and the path when it cannot be read, is no regular file (a named
// pipe never blocks the open) or is larger.
std::string read_small_file(const std::string& path, std::int64_t largest);

// Writes text to a fresh file beside path and renames it over path once complete, so
// path never holds half a file. An existing file's permissions carry over. Throws
// std::runtime_error with the reason and the path.
void write_file_replacing(const std::string& path, const std::string& text);

}  // namespace talvorin
