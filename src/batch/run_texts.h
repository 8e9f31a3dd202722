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
std::string split_into(std::size_t pages);

// Status-bar texts.
std::string converting_files(std::size_t total);
inline std::string files_in_list(std::size_t count) { return std::to_string(count) + " files in list"; }
inline constexpr const char* kConversionCompleted = "Conversion completed!";
inline constexpr const char* kCombiningPdfs = "Combining PDFs...";
std::string combined_files(std::size_t count);

// Why a file failed when it ran over its time limit.
std::string timeout_failure(long long seconds);

// Boxes of the start checks.
Box no_files_selected();
Box output_folder_required();
Box invalid_folder();

// Boxes of failed files; extension is the file's own, with its dot or empty.
Box unsupported_format(const std::string& extension, const std::string& name);
Box conversion_error(const std::string& name, const std::string& message);

// The combine failed; the files it was to combine stay.
Box combine_error(const std::string& message);

// The completion notice, and its form after a combine.
Box conversion_complete(std::size_t converted, std::size_t total);
Box conversion_combined(std::size_t converted);

}  // namespace talvorin::batch::texts
