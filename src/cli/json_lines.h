// The run's outcome as JSON Lines, for programs to read: one object per input, and
// after a combine one more for the combined file.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace talvorin {
class BackendRegistry;
}

namespace talvorin::cli {

struct FileOutcome {
  std::string input;
  std::optional<std::string> output;  // none when the conversion failed
  std::string message;                // the failure's message; empty on success
  double seconds = 0;
  std::optional<int> pages;  // none when unknown
};

// {"input":...,"status":"ok"|"error","output":...|null,"message":...,"seconds":...,
// "pages":...|null} and a line break. Bytes of a name that are not UTF-8 become U+FFFD.
std::string json_line(const FileOutcome& outcome);

struct CombinedOutcome {
  std::optional<std::string> output;  // none when the combine failed
  std::optional<int> pages;
  std::string message;  // why the combine failed
};

// The same keys, "input" null and "seconds" null: the combined file, or why there is none.
std::string json_combined_line(const CombinedOutcome& outcome);

// The page count of a written PDF, read with the pdf-pages back-end; none without it
// or when the file cannot be read.
using PageCounter = std::function<std::optional<int>(const std::string& pdf)>;
PageCounter page_counter(const BackendRegistry& registry);

}  // namespace talvorin::cli
