// The namespaces and names of the WordprocessingML parts the reader reads, in their
// transitional and strict forms (the packaging ones are in common/package_parts.h).
#pragma once

#include <array>
#include <string_view>

namespace talvorin::backends::docx {

inline constexpr std::array<std::string_view, 2> kWordNamespaces = {
    "http://schemas.openxmlformats.org/wordprocessingml/2006/main", "http://purl.oclc.org/ooxml/wordprocessingml/main"};

inline constexpr std::string_view kMarkupCompatibilityNs =
    "http://schemas.openxmlformats.org/markup-compatibility/2006";

// Content types of a main document part: documents and templates, with and without macros.
inline constexpr std::array<std::string_view, 4> kMainDocumentTypes = {
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml",
    "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml",
    "application/vnd.ms-word.document.macroEnabled.main+xml",
    "application/vnd.ms-word.template.macroEnabledTemplate.main+xml"};

}  // namespace talvorin::backends::docx
