// XML that may come from anywhere, parsed by libxml2 offline: no network, no
// external entity, no external DTD; entity references stay references (never
// expanded into the tree), and libxml2's own bounds on depth and entity
// amplification hold. Shared by the modules that read XML.
#pragma once

#include <libxml/tree.h>

#include <memory>
#include <string>
#include <string_view>

namespace talvorin::xml {

struct DocumentFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using Document = std::unique_ptr<xmlDoc, DocumentFree>;

struct ParseOptions {
  // A character reference (&#60;) or predefined entity reference (&lt;) in element
  // text stays a reference as written, instead of becoming the character.
  bool keep_text_references = false;
};

// Parses bytes in the encoding they declare; url names the document in libxml2's
// records. Throws std::runtime_error with libxml2's message and its line and
// column ("Opening and ending tag mismatch: a line 1 and b, line 1, column 11").
Document parse_untrusted(std::string_view bytes, const std::string& url, ParseOptions options = {});

}  // namespace talvorin::xml
