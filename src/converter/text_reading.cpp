/*
 * Turns raw file bytes into valid UTF-8 and breaks text into lines, then feeds those lines to a
 * FlowDocument as escaped paragraphs. The line rules live in for_each_line, which split_lines and
 * both paragraph builders call; read_first_lines repeats them on a stream so that it can stop
 * early.
 */
#include "converter/text_reading.h"

#include <cstring>

#include "backends/api/pdf_layout.h"
#include "common/strings.h"
#include "common/utf8.h"

namespace talvorin {

namespace {

constexpr double kParagraphSpace = 7.2;  // 0.1 inch

}  // namespace

void drop_invalid_utf8_in_place(std::string& bytes) {
  // Compacts towards the front: the kept bytes never overtake the ones still to read.
  std::size_t read = 0, write = 0;
  while (read < bytes.size()) {
    std::size_t run = read;
    while (run < bytes.size() && static_cast<unsigned char>(bytes[run]) < 0x80) ++run;  // ASCII runs whole
    // memmove, because source and target overlap once something has been dropped.
    if (write != read) std::memmove(bytes.data() + write, bytes.data() + read, run - read);
    write += run - read;
    read = run;
    if (read == bytes.size()) break;
    const std::size_t len = utf8::valid_sequence(std::string_view(bytes).substr(read));
    for (std::size_t i = 0; i < len; ++i) bytes[write++] = bytes[read + i];
    // A length of 0 means no valid sequence starts here, and one byte is skipped. For the bytes
    // 'a', 0xFF, 'b' the 0xFF goes, 'b' moves to index 1 and the string shrinks to 2.
    read += len ? len : 1;
  }
  bytes.resize(write);
}

std::string drop_invalid_utf8(std::string_view bytes) {
  std::string out(bytes);
  drop_invalid_utf8_in_place(out);
  return out;
}

std::string read_text_file(const std::string& path) {
  std::string text = read_file_bytes(path);
  drop_invalid_utf8_in_place(text);
  return text;
}

std::vector<std::string> read_first_lines(const std::string& path, std::size_t count) {
  std::filebuf file;
  if (!file.open(path, std::ios::in | std::ios::binary)) throw file_error(errno, path);
  std::vector<std::string> lines;
  std::string line;
  using Traits = std::filebuf::traits_type;
  while (lines.size() < count) {
    const Traits::int_type c = file.sbumpc();
    if (Traits::eq_int_type(c, Traits::eof())) {
      // A last line without an ending still counts, but text that ends in a line break gives no
      // extra empty line.
      if (!line.empty()) lines.push_back(std::move(line));
      break;
    }
    if (c != '\r' && c != '\n') {
      line += Traits::to_char_type(c);
      continue;
    }
    // sgetc only peeks, so the character after a lone CR stays for the next line.
    if (c == '\r' && file.sgetc() == '\n') file.sbumpc();
    lines.push_back(std::move(line));
    line.clear();
  }
  // CR and LF never occur inside a multi-byte UTF-8 sequence, so splitting the raw bytes first
  // cuts no valid character.
  for (auto& l : lines) drop_invalid_utf8_in_place(l);
  return lines;
}

void for_each_line(std::string_view text, const std::function<void(std::string_view)>& take) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    take(text.substr(start, i - start));
    // Steps over the LF of a CR LF pair, so "a\r\n\nb" gives "a", "" and "b".
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) take(text.substr(start));
}

// The views point into text and are valid only as long as its characters are.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  for_each_line(text, [&](std::string_view line) { lines.push_back(line); });
  return lines;
}

void add_paragraphs_from_lines(backends::FlowDocument& document, std::string_view text) {
  for_each_line(text, [&](std::string_view line) {
    if (is_blank(line)) return;
    document.add_paragraph(escape_markup(line));
    document.add_space(kParagraphSpace);
  });
}

void add_paragraphs(backends::FlowDocument& document, const std::vector<std::string>& paragraphs) {
  for (const std::string& paragraph : paragraphs) {
    // The space follows the whole paragraph, not each line: "a\n\nb" gives two body paragraphs and
    // one space, and a paragraph of blank lines gives neither.
    bool added = false;
    for_each_line(paragraph, [&](std::string_view line) {
      if (is_blank(line)) return;
      document.add_paragraph(escape_markup(line));
      added = true;
    });
    if (added) document.add_space(kParagraphSpace);
  }
}

}  // namespace talvorin
