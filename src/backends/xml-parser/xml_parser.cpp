// xml-parser: libxml2 reads the file offline and writes it back formatted.
#include "backends/api/xml_parser.h"

#include <libxml/parser.h>
#include <libxml/xmlsave.h>

#include <stdexcept>

#include "backends/api/backend.h"
#include "backends/common/untrusted_xml.h"
#include "common/file_bytes.h"

namespace talvorin::backends {

namespace {

// Indented where an element holds only elements; no XML declaration; XHTML
// documents written as XML, like any other.
constexpr int kSaveOptions = XML_SAVE_FORMAT | XML_SAVE_NO_DECL | XML_SAVE_NO_XHTML;

int append_to(void* context, const char* bytes, int len) {
  static_cast<std::string*>(context)->append(bytes, static_cast<std::size_t>(len));
  return len;
}

class LibxmlParser final : public XmlParser {
 public:
  LibxmlParser() { xmlInitParser(); }

  std::string format_file(const std::string& path) override {
    // Read here rather than by libxml2, which would also open compressed files.
    const xml::Document doc =
        xml::parse_untrusted(read_file_bytes(path), path, {.keep_text_references = true});
    std::string text;
    xmlSaveCtxtPtr save = xmlSaveToIO(append_to, nullptr, &text, "UTF-8", kSaveOptions);
    if (!save) throw std::runtime_error("libxml2 could not start writing the document");
    const long written = xmlSaveDoc(save, doc.get());
    if (xmlSaveClose(save) < 0 || written < 0) throw std::runtime_error("libxml2 could not write the document");
    return text;
  }
};

}  // namespace

}  // namespace talvorin::backends

TALVORIN_BACKEND(talvorin::backends::XmlParser, new talvorin::backends::LibxmlParser())
