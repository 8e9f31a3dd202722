// The namespaces and names of the Open Packaging and WordprocessingML parts the
// reader reads, in their transitional and strict forms.
#pragma once

#include <array>
#include <string_view>

namespace talvorin::backends::docx {

inline constexpr std::string_view kRelationshipsNs = "http://schemas.openxmlformats.org/package/2006/relationships";
inline constexpr std::string_view kContentTypesNs = "http://schemas.openxmlformats.org/package/2006/content-types";

// Relationship types are these bases followed by a name ("officeDocument", "styles").
inline constexpr std::array<std::string_view, 2> kRelationshipTypeBases = {
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/",
    "http://purl.oclc.org/ooxml/officeDocument/relationships/"};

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
