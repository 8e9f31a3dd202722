// XML parts of a ZIP package, parsed with libxml2 the safe way: nothing is fetched
// from the network or the file system, no entity is substituted, a part with a DTD is
// refused (package parts never have one), and libxml2's own bounds on nesting depth,
// text size and entity amplification stay on.
//
// parse_part builds a tree of a small part; PartReader pulls the nodes of a part of
// any size one at a time while the part inflates, in bounded memory.
#pragma once

#include <libxml/tree.h>
#include <libxml/xmlreader.h>

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "backends/common/zip_package.h"

namespace talvorin::backends::xml {

struct DocumentFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using Document = std::unique_ptr<xmlDoc, DocumentFree>;

// A small part (read whole, at most max_bytes) as a tree. Throws std::runtime_error
// when the part is missing, too large, not well-formed or carries a DTD.
Document parse_part(zip::Package& package, std::string_view part,
                    std::uint64_t max_bytes = std::uint64_t{64} << 20);

// The local name of a node, and whether it is the element {namespace_uri}local_name.
std::string_view local_name(const xmlNode* node);
bool is_element(const xmlNode* node, std::string_view namespace_uri, std::string_view local_name);
// An attribute's value by namespace (empty for none) and local name.
std::optional<std::string> attribute(const xmlNode* node, std::string_view namespace_uri, std::string_view local_name);

// Pulls the nodes of one part in document order.
class PartReader {
 public:
  PartReader(zip::Package& package, std::string_view part);
  ~PartReader();
  PartReader(const PartReader&) = delete;
  PartReader& operator=(const PartReader&) = delete;

  // Moves to the next node; false at the end of the part. Throws std::runtime_error
  // when the part is damaged, not well-formed, carries a DTD or passes a bound. (libxml2
  // reads ahead: a DTD whose entities multiply may fail as not well-formed first.)
  bool next();

  // Of the current node:
  int type() const { return xmlTextReaderNodeType(reader_); }  // XML_READER_TYPE_*
  int depth() const { return xmlTextReaderDepth(reader_); }
  bool is_element(std::string_view namespace_uri, std::string_view local_name) const;
  // An empty element (<a/>) has no end element node: ask is_empty_element.
  bool is_end_element(std::string_view namespace_uri, std::string_view local_name) const;
  bool is_empty_element() const { return xmlTextReaderIsEmptyElement(reader_) == 1; }
  std::string_view local_name() const;
  std::string_view namespace_uri() const;
  // The text of a text, CDATA or white-space node.
  std::string_view value() const;
  std::optional<std::string> attribute(std::string_view namespace_uri, std::string_view local_name) const;

  xmlTextReaderPtr raw() const { return reader_; }

 private:
  static int read_callback(void* context, char* buffer, int size);
  static void error_callback(void* context, xmlErrorPtr error);
  bool check(int result);

  zip::PartStream stream_;
  zip::Package* package_;
  xmlTextReaderPtr reader_ = nullptr;
  std::exception_ptr stream_failure_;
  std::string parse_error_;
};

}  // namespace talvorin::backends::xml
