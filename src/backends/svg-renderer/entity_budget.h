// librsvg expands the entities a drawing declares in its internal subset (which
// Illustrator uses for its namespaces), beyond any sane size: a file that refers to
// one 20 kB entity 20,000 times keeps it busy for minutes. So the references are
// weighed first, by libxml2, which expands nothing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace talvorin::backends {

inline constexpr std::size_t kMaxEntityExpansion = 1 << 20;

// Throws std::runtime_error when the references of the document would expand to
// more than kMaxEntityExpansion bytes, when one refers to an external entity, or
// when the document is not well-formed (libxml2's message, line and column).
void check_entity_budget(std::string_view svg, const std::string& url);

}  // namespace talvorin::backends
