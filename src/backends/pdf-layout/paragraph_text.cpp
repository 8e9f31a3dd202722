#include "backends/pdf-layout/paragraph_text.h"

#include <cstdint>

#include "common/utf8.h"

namespace talvorin::backends::layout {

namespace {

bool is_space(std::uint32_t cp) { return cp == 0x2028 || cp == 0x2029; }  // line and paragraph separators
// C1 controls, the byte-order mark, and the noncharacters (U+FDD0 to U+FDEF, and the
// last two code points of every plane), which are no text to show and which Cairo
// refuses as text.
bool is_hidden(std::uint32_t cp) {
  return (cp >= 0x80 && cp <= 0x9F) || cp == 0xFEFF || (cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE;
}

}  // namespace

void append_paragraph_text(std::string_view markup, std::string& out) {
  const std::size_t start = out.size();
  bool blank_pending = false;
  auto put = [&](std::string_view piece) {
    if (blank_pending && out.size() > start) out += ' ';
    blank_pending = false;
    out += piece;
  };
  std::size_t i = 0;
  while (i < markup.size()) {
    const unsigned char c = static_cast<unsigned char>(markup[i]);
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      blank_pending = true;
      ++i;
    } else if (c < 0x20 || c == 0x7F) {
      ++i;  // no glyph for it anywhere
    } else if (c == '&') {
      std::string_view rest = markup.substr(i);
      if (rest.starts_with("&amp;")) {
        put("&");
        i += 5;
      } else if (rest.starts_with("&lt;")) {
        put("<");
        i += 4;
      } else if (rest.starts_with("&gt;")) {
        put(">");
        i += 4;
      } else {
        put("&");
        ++i;
      }
    } else if (c < 0x80) {
      // Copy a run of plain printable ASCII at once: the common case.
      std::size_t end = i + 1;
      while (end < markup.size()) {
        const unsigned char d = static_cast<unsigned char>(markup[end]);
        if (d <= ' ' || d >= 0x7F || d == '&') break;
        ++end;
      }
      put(markup.substr(i, end - i));
      i = end;
    } else {
      std::uint32_t cp = 0;
      const std::size_t len = utf8::valid_sequence(markup.substr(i), &cp);
      if (len == 0) {
        ++i;
        continue;
      }
      if (is_space(cp)) {
        blank_pending = true;
      } else if (!is_hidden(cp)) {
        put(markup.substr(i, len));
      }
      i += len;
    }
  }
}

}  // namespace talvorin::backends::layout
