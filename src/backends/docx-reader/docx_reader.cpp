// docx-reader: our own reader of WordprocessingML packages, on libzip and libxml2.
//
// Supports: the main document part found through the package's relationships (or its
// content types), paragraph style names from the styles part, body paragraphs and
// tables in document order (see api/docx_reader.h for how text is rendered).
// Reads only the package description, the styles and the document part; the document
// part streams. Bounds: what the package inflates (zip bombs), what the body holds,
// libxml2's depth and text limits; no DTD, no external entity, no relationship that
// leads out of the package.
#include "backends/api/docx_reader.h"

#include <algorithm>

#include "backends/api/backend.h"
#include "backends/common/package_parts.h"
#include "backends/docx-reader/body_reader.h"
#include "backends/docx-reader/style_names.h"
#include "backends/docx-reader/wordml.h"

namespace talvorin::backends {

namespace {

using namespace docx;

// A document part of 256 MB is thousands of pages; parsing it takes seconds.
zip::Limits docx_limits() {
  zip::Limits limits;
  limits.part_bytes = std::uint64_t{256} << 20;
  limits.package_bytes = std::uint64_t{512} << 20;
  return limits;
}

// The main document part: the target of the package's officeDocument relationship, or
// else the part whose content type says so. Its content type, when given, must be a
// Word document's.
std::string main_document_part(zip::Package& package) {
  const zip::ContentTypes types(package);
  const std::vector<std::string_view> word_types(kMainDocumentTypes.begin(), kMainDocumentTypes.end());
  std::optional<std::string> part = zip::related_part(package, "", "officeDocument");
  if (!part) part = types.first_part_of(word_types);
  if (!part) throw package.error("Not a Word document: the package names no main document part");
  const std::string type = types.of(*part);
  if (!type.empty() && std::find(word_types.begin(), word_types.end(), type) == word_types.end())
    throw package.error("Not a Word document: its main part " + *part + " is " + type);
  return *part;
}

class PackageDocxReader final : public DocxReader {
 public:
  DocxDocument read(const std::string& path) override {
    zip::Package package(path, docx_limits());
    const std::string document_part = main_document_part(package);
    const StyleNames styles(package, zip::related_part(package, document_part, "styles"));
    return read_body(package, document_part, styles);
  }
};

}  // namespace

}  // namespace talvorin::backends

TALVORIN_BACKEND(talvorin::backends::DocxReader, new talvorin::backends::PackageDocxReader())
