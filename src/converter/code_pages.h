// Text in a Windows, DOS or Mac code page, decoded to UTF-8.
#pragma once

#include <iconv.h>

#include <map>
#include <string>
#include <string_view>

namespace talvorin {

// One decoder per reader: it keeps an iconv converter per code page it has met, so it
// is not to be shared between threads.
class CodePageDecoder {
 public:
  CodePageDecoder() = default;
  CodePageDecoder(const CodePageDecoder&) = delete;
  CodePageDecoder& operator=(const CodePageDecoder&) = delete;
  ~CodePageDecoder();

  // Appends bytes read in code_page (1252, 1251, 437, 932, 10000, ...) to out as
  // UTF-8. Bytes the code page has no character for are dropped; a code page iconv
  // does not know reads as 1252.
  void append(std::string_view bytes, int code_page, std::string& out);

 private:
  iconv_t converter(int code_page);

  std::map<int, iconv_t> converters_;
};

// The code page of a Windows character set number (RTF's \fcharset), or 0 for the
// document's own (the default and symbol sets, and numbers we do not know).
int code_page_of_charset(int charset);

}  // namespace talvorin
