#include "backends/pdf-layout/flow_document.h"

#include <stdexcept>

namespace talvorin::backends::layout {

std::unique_ptr<FlowDocument> make_flow_document(const std::string&, PageSize, Margins) {
  throw std::runtime_error("flowing layout is not built yet");
}

}  // namespace talvorin::backends::layout
