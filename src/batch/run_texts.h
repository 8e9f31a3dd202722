// The words a run shows: row statuses, status-bar texts and message boxes.
#pragma once

#include <cstddef>
#include <string>

#include "batch/run_view.h"

namespace talvorin::batch::texts {

// Row statuses.
std::string converting(std::size_t idx, std::size_t total);
inline constexpr const char* kCompleted = "✓ Completed";
inline constexpr const char* kError = "✗ Error";

// Status-bar texts.
std::string converting_files(std::size_t total);
inline std::string files_in_list(std::size_t count) { return std::to_string(count) + " files in list"; }
inline constexpr const char* kConversionCompleted = "Conversion completed!";

// Why a file failed when it ran over its time limit.
std::string timeout_failure(long long seconds);

// Boxes of the start checks.
Box no_files_selected();
Box output_folder_required();
Box invalid_folder();

// Boxes of failed files; extension is the file's own, with its dot or empty.
Box unsupported_format(const std::string& extension, const std::string& name);
Box conversion_error(const std::string& name, const std::string& message);

// The completion notice.
Box conversion_complete(std::size_t converted, std::size_t total);

}  // namespace talvorin::batch::texts
