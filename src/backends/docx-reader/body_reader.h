// The body of the main document part, streamed into paragraphs and tables.
#pragma once

#include <string>

#include "backends/api/docx_reader.h"
#include "backends/common/zip_package.h"
#include "backends/docx-reader/style_names.h"

namespace talvorin::backends::docx {

// What the body may hold in memory (text and structure) before the document is
// refused: far beyond any real document, well below what a crafted one could demand.
inline constexpr std::size_t kMaxBodyBytes = std::size_t{64} << 20;

DocxDocument read_body(zip::Package& package, const std::string& document_part, const StyleNames& styles);

}  // namespace talvorin::backends::docx
