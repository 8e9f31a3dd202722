// File-name facts shared by the engine, the file list and the run.
#pragma once

#include <string>
#include <string_view>

namespace talvorin {

// The final path component.
std::string file_name_of(std::string_view path);
// The final component from its last dot on, lower-cased; empty when it has no dot or
// the last dot is its first or last character (Report.PDF -> .pdf, .hidden -> "").
std::string file_extension(std::string_view path);
// The final component without that extension (its case kept).
std::string file_stem(std::string_view path);

}  // namespace talvorin
