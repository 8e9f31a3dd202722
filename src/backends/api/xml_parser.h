// xml-parser: XML files parsed and re-serialised by libxml2.
#pragma once

#include <string>
#include <string_view>

namespace talvorin::backends {

class XmlParser {
 public:
  static constexpr std::string_view name = "xml-parser";
  virtual ~XmlParser() = default;

  // Parses the file at path in the encoding it declares, offline: no external
  // entity, no external DTD, nothing from the network; entity references stay
  // references. Returns the document serialised as UTF-8 with two-blank
  // indentation where an element holds only elements, without the XML
  // declaration; the document type, comments and processing instructions stay,
  // and so do character references in element text, as written. The text ends
  // with a line break. Throws with libxml2's message, line and column when the
  // file is not well-formed.
  virtual std::string format_file(const std::string& path) = 0;
};

}  // namespace talvorin::backends
