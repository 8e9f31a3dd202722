// Finding parts the way a package names them: through relationships and content
// types, never by assumed names. A relationship that points outside the package (an
// external target, or a path that climbs above its root) is not followed.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backends/common/zip_package.h"

namespace talvorin::backends::zip {

inline constexpr std::string_view kRelationshipsNs = "http://schemas.openxmlformats.org/package/2006/relationships";
inline constexpr std::string_view kContentTypesNs = "http://schemas.openxmlformats.org/package/2006/content-types";

// Relationship types are these bases followed by a name ("officeDocument", "styles").
inline constexpr std::array<std::string_view, 2> kRelationshipTypeBases = {
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/",
    "http://purl.oclc.org/ooxml/officeDocument/relationships/"};

// The part name a relationship target of source_part stands for ("word/styles.xml" for
// "styles.xml" from "word/document.xml"); nullopt when it leads out of the package.
// source_part is empty for the package's own relationships.
std::optional<std::string> resolve_target(std::string_view source_part, std::string_view target);

struct Relationship {
  std::string id;
  std::string type_name;  // what follows the type's base: "worksheet"; empty for another base
  std::string part;
};

// The relationships of source_part that lead to parts inside the package, in the
// order written; none when it has no relationships part.
std::vector<Relationship> relationships(Package& package, std::string_view source_part);

// The part that source_part relates to by the relationship type named type_name
// ("officeDocument", "styles"); the first such one when there are several. nullopt
// when source_part has no such relationship inside the package.
std::optional<std::string> related_part(zip::Package& package, std::string_view source_part,
                                        std::string_view type_name);

// The content types of [Content_Types].xml.
class ContentTypes {
 public:
  // Empty when the package has no [Content_Types].xml.
  explicit ContentTypes(zip::Package& package);
  // The part's content type: its override, else its extension's default; empty when none.
  std::string of(std::string_view part) const;
  // The first part whose override is one of the given types.
  std::optional<std::string> first_part_of(const std::vector<std::string_view>& types) const;

 private:
  std::vector<std::pair<std::string, std::string>> overrides_;  // part name (no leading "/"), type
  std::vector<std::pair<std::string, std::string>> defaults_;   // extension, type
};

}  // namespace talvorin::backends::zip
