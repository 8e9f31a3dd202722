#include "cli/json_lines.h"

#include <nlohmann/json.hpp>

#include <cmath>

#include "backends/api/pdf_pages.h"
#include "converter/backend_registry.h"

namespace talvorin::cli {

std::string json_line(const FileOutcome& outcome) {
  nlohmann::ordered_json line;
  line["input"] = outcome.input;
  line["status"] = outcome.output ? "ok" : "error";
  line["output"] = outcome.output ? nlohmann::ordered_json(*outcome.output) : nullptr;
  line["message"] = outcome.message;
  line["seconds"] = std::round(outcome.seconds * 1000) / 1000;  // milliseconds are plenty
  line["pages"] = outcome.pages ? nlohmann::ordered_json(*outcome.pages) : nullptr;
  return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

PageCounter page_counter(const BackendRegistry& registry) {
  auto* pages = registry.get<backends::PdfPages>();
  return [pages](const std::string& pdf) -> std::optional<int> {
    if (!pages) return std::nullopt;
    try {
      return pages->open(pdf)->page_count();
    } catch (...) {
      return std::nullopt;
    }
  };
}

}  // namespace talvorin::cli
