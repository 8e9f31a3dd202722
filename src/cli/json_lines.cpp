/*
 * Builds the JSON line for one input or for the combined file, and the function that counts a
 * PDF's pages. Both kinds of line go through line_of, so their keys and order cannot drift apart.
 */
#include "cli/json_lines.h"

#include <nlohmann/json.hpp>

#include <cmath>

#include "backends/api/pdf_pages.h"
#include "converter/backend_registry.h"

namespace talvorin::cli {

namespace {

template <class T>
nlohmann::ordered_json or_null(const std::optional<T>& value) {
  // Both branches need the same type, hence the explicit null object.
  return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

std::string line_of(nlohmann::ordered_json input, const std::optional<std::string>& output, const std::string& message,
                    nlohmann::ordered_json seconds, const std::optional<int>& pages) {
  nlohmann::ordered_json line;
  line["input"] = std::move(input);
  // The status follows from the output alone; a message does not make it an error.
  line["status"] = output ? "ok" : "error";
  line["output"] = or_null(output);
  line["message"] = message;
  line["seconds"] = std::move(seconds);
  line["pages"] = or_null(pages);
  // Indent -1 keeps the object on one line. The default handler would throw on invalid UTF-8.
  return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace

std::string json_line(const FileOutcome& outcome) {
  // 1.23456 becomes 1235 / 1000 = 1.235.
  const double seconds = std::round(outcome.seconds * 1000) / 1000;  // milliseconds are plenty
  return line_of(outcome.input, outcome.output, outcome.message, seconds, outcome.pages);
}

std::string json_combined_line(const CombinedOutcome& outcome) {
  return line_of(nullptr, outcome.output, outcome.message, nullptr, outcome.pages);
}

PageCounter page_counter(const BackendRegistry& registry) {
  // Looked up once; the returned function keeps this raw pointer, so the back-end must outlive it.
  auto* pages = registry.get<backends::PdfPages>();
  return [pages](const std::string& pdf) -> std::optional<int> {
    if (!pages) return std::nullopt;
    try {
      return pages->open(pdf)->page_count();
    } catch (...) {
      // An unreadable PDF only leaves its count unknown and does not stop the run.
      return std::nullopt;
    }
  };
}

}  // namespace talvorin::cli
