/*
 * Decodes code page text to UTF-8 through iconv. append() gets its handle from converter(), which
 * opens one on first use and keeps it in a map until the destructor closes it, then passes the
 * bytes through a small buffer in as many rounds as they need. A separate table turns character
 * set numbers into code page numbers.
 */
#include "converter/code_pages.h"

#include <cerrno>

namespace talvorin {

namespace {

// What iconv_open returns on failure. It is stored in the map like a handle, so an unknown page is
// tried only once.
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

std::string iconv_name(int code_page) {
  switch (code_page) {
    case 10000: return "MACINTOSH";
    case 1361: return "JOHAB";
    case 20866: return "KOI8-R";
    case 21866: return "KOI8-U";
    case 65001: return "UTF-8";
    default:
      // 28591 becomes ISO-8859-1 and 28605 becomes ISO-8859-15.
      if (code_page >= 28591 && code_page <= 28605) return "ISO-8859-" + std::to_string(code_page - 28590);
      return "CP" + std::to_string(code_page);
  }
}

}  // namespace

CodePageDecoder::~CodePageDecoder() {
  for (auto& [page, handle] : converters_)
    if (handle != kNoConverter) iconv_close(handle);
}

iconv_t CodePageDecoder::converter(int code_page) {
  auto found = converters_.find(code_page);
  if (found == converters_.end())
    found = converters_.emplace(code_page, iconv_open("UTF-8", iconv_name(code_page).c_str())).first;
  // A page iconv does not know keeps no converter of its own: 1252's stands in.
  if (found->second == kNoConverter && code_page != 1252) return converter(1252);
  // Can still be kNoConverter when 1252 itself cannot be opened; the test above keeps that case
  // from recursing forever, and append() then adds nothing.
  return found->second;
}

void CodePageDecoder::append(std::string_view bytes, int code_page, std::string& out) {
  iconv_t handle = converter(code_page);
  if (handle == kNoConverter) return;
  iconv(handle, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state
  char* in = const_cast<char*>(bytes.data());
  std::size_t in_left = bytes.size();
  char buffer[256];
  while (in_left > 0) {
    char* to = buffer;
    std::size_t to_left = sizeof buffer;
    const std::size_t done = iconv(handle, &in, &in_left, &to, &to_left);
    // Comes before the error checks because iconv may have converted part of the input before it
    // stopped.
    out.append(buffer, static_cast<std::size_t>(to - buffer));
    if (done != static_cast<std::size_t>(-1)) continue;
    // Only the buffer was full: in and in_left already stand behind the converted part, so the
    // next round carries on there.
    if (errno == E2BIG) continue;
    // A byte the code page lacks, or a double-byte character cut short: dropped.
    ++in;
    --in_left;
  }
}

int code_page_of_charset(int charset) {
  switch (charset) {
    case 0: return 1252;
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 254: return 437;
    case 255: return 850;
    default: return 0;
  }
}

}  // namespace talvorin
