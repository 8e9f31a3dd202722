// Saved file lists (".flist"): UTF-8 text without a byte-order mark or header, one
// path a line, each line ended by the platform's line end.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace talvorin::filelist {

// The file's text for these paths.
std::string list_file_text(const std::vector<std::string>& paths);
// The paths in the text of the list file at path: each line (ended by LF, CR LF or a
// lone CR) with white space trimmed off both ends, empty ones skipped. A byte-order
// mark is no white space. Throws std::runtime_error naming path when the text is not
// UTF-8.
std::vector<std::string> list_file_paths(std::string_view text, const std::string& path);

// Writes the file whole or not at all. Throws std::runtime_error with the reason.
void write_list_file(const std::string& path, const std::vector<std::string>& paths);
// The paths of the file at path. Throws std::runtime_error with the reason when it
// cannot be read or is not UTF-8 text.
std::vector<std::string> read_list_file(const std::string& path);

}  // namespace talvorin::filelist
