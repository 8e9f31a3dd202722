// The flowing layout: paragraphs, headings and spaces set onto pages.
//
// Body text is 10.5 pt on 14.7 pt; headings run from 20 pt (level 1) down to the
// body's size (levels 5 and 6), bold, with space above them except at the top of a
// page; a heading that would end a page starts the next one. Fonts are found by
// fontconfig (Noto Sans first), with its fallback for every other script, and are
// embedded as subsets. Text stays text: every glyph run carries the characters it
// shows. A document set on the fast path alone is written by the layout's own PDF
// writer, any other by Cairo: the same pages either way.
#pragma once

#include <memory>
#include <string>

#include "backends/api/pdf_layout.h"

namespace talvorin::backends::layout {

// One inch on every side.
inline constexpr Margins kDefaultMargins{72, 72, 72, 72};

// Throws when the margins leave no room for text.
std::unique_ptr<FlowDocument> make_flow_document(const std::string& output_path, PageSize page, Margins margins);

}  // namespace talvorin::backends::layout
