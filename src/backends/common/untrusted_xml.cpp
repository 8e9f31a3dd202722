#include "backends/common/untrusted_xml.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <climits>
#include <cstdint>
#include <optional>
#include <stdexcept>

#include "common/utf8.h"

namespace talvorin::xml {

namespace {

constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// Whatever asks for an external entity or DTD gets nothing.
xmlParserInputPtr refuse_external(void*, const xmlChar*, const xmlChar*) { return nullptr; }

bool ascii_alnum(xmlChar c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// What "&#60;" or "&#x3C;" stands for, given "60" or "x3C"; empty when it is no number.
std::string character_of(std::string_view number) {
  int base = 10;
  if (!number.empty() && number[0] == 'x') {
    base = 16;
    number.remove_prefix(1);
  }
  if (number.empty()) return {};
  std::uint32_t cp = 0;
  for (char c : number) {
    int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 99;
    if (digit >= base) return {};
    cp = cp * base + digit;
    if (cp > 0x10FFFF) return {};
  }
  std::string text;
  utf8::append_code_point(cp, text);
  return text;
}

std::string predefined_entity(std::string_view name) {
  if (name == "lt") return "<";
  if (name == "gt") return ">";
  if (name == "amp") return "&";
  if (name == "quot") return "\"";
  if (name == "apos") return "'";
  return {};
}

// libxml2 hands the text of a reference in element content over on its own, from a
// buffer of its own, with the input standing just past the reference's ';'; plain
// character data never contains '&'. So a reference that ends where the input
// stands, and stands for exactly this text, is the one just read: its name as
// written ("#60", "#x3C", "lt").
std::optional<std::string> reference_just_read(xmlParserCtxtPtr ctxt, const xmlChar* ch, int len) {
  const xmlParserInputPtr input = ctxt->input;
  if (!input || !input->cur || !input->base || ch == input->cur) return std::nullopt;
  const xmlChar* const end = input->cur;
  if (end - input->base < 4 || end[-1] != ';') return std::nullopt;
  const xmlChar* start = end - 1;
  while (start > input->base && ascii_alnum(start[-1])) --start;
  if (start == input->base) return std::nullopt;
  const xmlChar* amp = start - 1;
  const bool numeric = *amp == '#';
  if (numeric) {
    if (amp == input->base) return std::nullopt;
    --amp;
  }
  if (*amp != '&') return std::nullopt;

  const std::string name(reinterpret_cast<const char*>(amp + 1), end - 1 - (amp + 1));
  const std::string stands_for = numeric ? character_of(std::string_view(name).substr(1)) : predefined_entity(name);
  if (stands_for.empty() || stands_for != std::string_view(reinterpret_cast<const char*>(ch), len))
    return std::nullopt;
  return name;
}

void text_keeping_references(void* ctx, const xmlChar* ch, int len) {
  if (auto name = reference_just_read(static_cast<xmlParserCtxtPtr>(ctx), ch, len)) {
    xmlSAX2Reference(ctx, reinterpret_cast<const xmlChar*>(name->c_str()));
    return;
  }
  xmlSAX2Characters(ctx, ch, len);
}

// The first error says what went wrong; later ones mostly follow from it. An error
// inside an entity's text takes its place from the first one in the document.
struct FirstError {
  std::string message;
  int line = 0, column = 0;
};

void keep_first_error(void* ctx, xmlErrorPtr error) {
  auto* first = static_cast<FirstError*>(static_cast<xmlParserCtxtPtr>(ctx)->_private);
  if (!first || !error || error->level < XML_ERR_ERROR) return;
  if (first->message.empty()) {
    first->message = error->message ? error->message : "The XML document could not be parsed";
    while (!first->message.empty() && (first->message.back() == '\n' || first->message.back() == ' '))
      first->message.pop_back();
  }
  if (first->line <= 0 && error->file) {
    first->line = error->line;
    first->column = error->int2;
  }
}

std::string describe(const FirstError& error) {
  if (error.message.empty()) return "The XML document could not be parsed";
  if (error.line <= 0) return error.message;
  return error.message + ", line " + std::to_string(error.line) + ", column " + std::to_string(error.column);
}

}  // namespace

Document parse_untrusted(std::string_view bytes, const std::string& url, ParseOptions options) {
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) throw std::runtime_error("The XML document is larger than 2 GB");
  std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> ctxt(xmlNewParserCtxt(), xmlFreeParserCtxt);
  if (!ctxt || !ctxt->sax) throw std::runtime_error("libxml2 could not make a parser");
  FirstError first_error;
  ctxt->_private = &first_error;
  ctxt->sax->serror = keep_first_error;
  ctxt->sax->resolveEntity = refuse_external;
  if (options.keep_text_references) {
    // White space takes the same road as other text, as it does by default.
    ctxt->sax->characters = text_keeping_references;
    ctxt->sax->ignorableWhitespace = text_keeping_references;
  }
  Document doc(xmlCtxtReadMemory(ctxt.get(), bytes.data(), static_cast<int>(bytes.size()), url.c_str(), nullptr,
                                 kParseOptions));
  if (!doc) throw std::runtime_error(describe(first_error));
  return doc;
}

}  // namespace talvorin::xml
