// The flowing layout: paragraphs, headings and spaces set onto pages.
#pragma once

#include <memory>
#include <string>

#include "backends/api/pdf_layout.h"

namespace talvorin::backends::layout {

// One inch on every side.
inline constexpr Margins kDefaultMargins{72, 72, 72, 72};

std::unique_ptr<FlowDocument> make_flow_document(const std::string& output_path, PageSize page, Margins margins);

}  // namespace talvorin::backends::layout
