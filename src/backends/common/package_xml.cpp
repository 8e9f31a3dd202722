/*
 * Reads package parts through libxml2 in two ways that share the same options and error wording.
 * parse_part inflates a whole part into memory and returns a tree, while PartReader lets libxml2
 * pull bytes from a PartStream through read_callback as next advances. Failures inside the C
 * callbacks are stored in the reader and thrown by check once libxml2 has returned. Both ways call
 * init_libxml2 before they make a parser, and both report errors through Package::error, which
 * adds the package's path.
 */
#include "backends/common/package_xml.h"

#include <libxml/parser.h>

#include <climits>
#include <mutex>
#include <stdexcept>

namespace talvorin::backends::xml {

namespace {

// No network, no entity substitution, no DTD loading, no XML_PARSE_HUGE: libxml2 keeps
// its bounds on depth and text size. CDATA comes as text.
constexpr int kOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA;

// A null handler would bring back libxml2's default, which prints to standard error, so silence
// needs a function that does nothing.
void drop_message(void*, const char*, ...) {}

// Once per process: libxml2's global set-up. Once per parse: messages that libxml2
// reports outside any parser (an encoder's failure) go nowhere, not to standard
// error; the handler is the calling thread's own.
void init_libxml2() {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
  xmlSetGenericErrorFunc(nullptr, drop_message);
}

std::string_view text_of(const xmlChar* text) {
  return text ? std::string_view(reinterpret_cast<const char*>(text)) : std::string_view();
}

const xmlChar* xml_chars(const std::string& text) { return reinterpret_cast<const xmlChar*>(text.c_str()); }

// For strings that libxml2 allocated and handed to the caller: the text is copied, then released
// with xmlFree, the counterpart of libxml2's own allocator.
std::string taken(xmlChar* text) {
  std::string copy(text_of(text));
  xmlFree(text);
  return copy;
}

// Empty when libxml2 recorded no message; malformed then leaves out the parentheses.
std::string describe(const xmlError* error) {
  if (!error || !error->message) return {};
  std::string message = error->message;
  // libxml2 advises its caller on limits ("... use XML_PARSE_HUGE option"): not for users.
  if (const auto advice = message.find(" use XML_PARSE_HUGE"); advice != std::string::npos) message.erase(advice);
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  return "line " + std::to_string(error->line) + ": " + message;
}

std::string malformed(std::string_view part, const std::string& detail) {
  return std::string(part) + " is not well-formed XML" + (detail.empty() ? "" : " (" + detail + ")");
}

std::string has_dtd(std::string_view part) {
  return std::string(part) + " declares a DTD, which package parts never do";
}

// SAX hook: a part that declares a DTD stops before its declarations are read.
constexpr int kDtdSeen = 1;
// Only the address of kDtdSeen matters: parse_part compares _private with it to tell this stop
// from a syntax error.
void refuse_dtd(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
  auto* parser = static_cast<xmlParserCtxtPtr>(context);
  parser->_private = const_cast<int*>(&kDtdSeen);
  xmlStopParser(parser);
}

}  // namespace

Document parse_part(zip::Package& package, std::string_view part, std::uint64_t max_bytes) {
  init_libxml2();
  // xmlCtxtReadMemory takes the size as an int, so INT_MAX caps whatever the caller allows. A part
  // beyond the bound makes read throw; it is not cut short.
  const std::string data = package.read(part, std::min<std::uint64_t>(max_bytes, INT_MAX));
  std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> parser(xmlNewParserCtxt(), xmlFreeParserCtxt);
  if (!parser) throw std::bad_alloc();
  // Replaces the hook in this parser's own handler table, so other parsers are unaffected. It must
  // be in place before the parse starts.
  parser->sax->internalSubset = refuse_dtd;
  const std::string url(part);
  Document doc(xmlCtxtReadMemory(parser.get(), data.data(), static_cast<int>(data.size()), url.c_str(), nullptr,
                                 kOptions));
  // Tested before well-formedness, so that a parse stopped by the hook is reported as a DTD and
  // not as malformed XML.
  if (parser->_private == &kDtdSeen) throw package.error(has_dtd(part));
  if (!doc || !parser->wellFormed) throw package.error(malformed(part, describe(xmlCtxtGetLastError(parser.get()))));
  return doc;
}

std::string_view local_name(const xmlNode* node) { return text_of(node->name); }

// Accepts null and nodes of other types, so callers can pass each sibling unchecked. A node
// without a namespace matches only an empty namespace_uri.
bool is_element(const xmlNode* node, std::string_view namespace_uri, std::string_view name) {
  return node && node->type == XML_ELEMENT_NODE && text_of(node->name) == name &&
         text_of(node->ns ? node->ns->href : nullptr) == namespace_uri;
}

std::optional<std::string> attribute(const xmlNode* node, std::string_view namespace_uri, std::string_view name) {
  const std::string ns(namespace_uri), local(name);
  // A null namespace asks for an attribute that has none, which is the case for unprefixed
  // attributes even when their element has a default namespace.
  xmlChar* value = xmlGetNsProp(node, xml_chars(local), ns.empty() ? nullptr : xml_chars(ns));
  if (!value) return std::nullopt;
  return taken(value);
}

PartReader::PartReader(zip::Package& package, std::string_view part) : stream_(package.open(part)), package_(&package) {
  init_libxml2();
  // libxml2 keeps this as the callback's context, so the object must stay at its address while the
  // reader lives; the deleted copy operations, which also rule out implicit moves, ensure that.
  reader_ = xmlReaderForIO(read_callback, nullptr, this, stream_.name().c_str(), nullptr, kOptions);
  if (!reader_) {
    // Making the reader can already pull the first bytes, so a failure of the stream may be
    // waiting here and explains more than the general message.
    if (stream_failure_) std::rethrow_exception(stream_failure_);
    throw package.error("libxml2 cannot read " + std::string(part));
  }
  xmlTextReaderSetStructuredErrorHandler(reader_, error_callback, this);
}

PartReader::~PartReader() {
  if (reader_) xmlFreeTextReader(reader_);
}

// A C++ exception must not unwind through libxml2's C frames. It is stored, -1 tells libxml2 that
// the read failed, and check rethrows it with its type and message intact.
int PartReader::read_callback(void* context, char* buffer, int size) {
  auto* self = static_cast<PartReader*>(context);
  try {
    return static_cast<int>(self->stream_.read(buffer, static_cast<std::size_t>(size)));
  } catch (...) {
    if (!self->stream_failure_) self->stream_failure_ = std::current_exception();
    return -1;
  }
}

void PartReader::error_callback(void* context, xmlErrorPtr error) {
  auto* self = static_cast<PartReader*>(context);
  // Warnings are passed over, and the first error is kept because later ones often only follow
  // from it.
  if (error && error->level >= XML_ERR_ERROR && self->parse_error_.empty()) self->parse_error_ = describe(error);
}

// Takes libxml2's result: 1 for a node, 0 for the end, negative for an error. The stored stream
// failure comes first, since libxml2 sees it only as a failed read and the part would otherwise be
// called malformed. type is asked only after a node was read.
bool PartReader::check(int result) {
  if (stream_failure_) std::rethrow_exception(stream_failure_);
  if (result < 0) throw package_->error(malformed(stream_.name(), parse_error_));
  if (result == 0) return false;
  if (type() == XML_READER_TYPE_DOCUMENT_TYPE) throw package_->error(has_dtd(stream_.name()));
  return true;
}

bool PartReader::next() { return check(xmlTextReaderRead(reader_)); }

std::string_view PartReader::local_name() const { return text_of(xmlTextReaderConstLocalName(reader_)); }
std::string_view PartReader::namespace_uri() const { return text_of(xmlTextReaderConstNamespaceUri(reader_)); }
// The view points into memory of the reader and holds only until the next call of next; copy the
// text to keep it.
std::string_view PartReader::value() const { return text_of(xmlTextReaderConstValue(reader_)); }

// The underscore keeps the parameter from hiding the namespace_uri method called here.
bool PartReader::is_element(std::string_view namespace_uri_, std::string_view name) const {
  return type() == XML_READER_TYPE_ELEMENT && local_name() == name && namespace_uri() == namespace_uri_;
}

bool PartReader::is_end_element(std::string_view namespace_uri_, std::string_view name) const {
  return type() == XML_READER_TYPE_END_ELEMENT && local_name() == name && namespace_uri() == namespace_uri_;
}

std::optional<std::string> PartReader::attribute(std::string_view namespace_uri_, std::string_view name) const {
  const std::string ns(namespace_uri_), local(name);
  xmlChar* value = ns.empty() ? xmlTextReaderGetAttribute(reader_, xml_chars(local))
                              : xmlTextReaderGetAttributeNs(reader_, xml_chars(local), xml_chars(ns));
  if (!value) return std::nullopt;
  return taken(value);
}

}  // namespace talvorin::backends::xml
