#include "filelist/list_file.h"

#include <cstdint>
#include <stdexcept>

#include "common/utf8.h"
#include "converter/small_files.h"
#include "converter/text_reading.h"

namespace talvorin::filelist {

namespace {

constexpr std::string_view kLineEnd = "\n";  // the platform's
// Far more than 200 paths ever need; a larger file is not a list.
constexpr std::int64_t kLargestListFile = std::int64_t{64} << 20;

// White space as Unicode has it: the ASCII controls and blank, and the wide blanks.
bool is_white_space(std::uint32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || (cp >= 0x1C && cp <= 0x20) || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
         cp == 0x3000;
}

// line without white space at either end; line is valid UTF-8.
std::string_view trimmed(std::string_view line) {
  std::size_t begin = 0;
  for (std::size_t i = 0; i < line.size();) {
    if (!is_white_space(utf8::next_code_point(line, i))) break;
    begin = i;
  }
  std::size_t end = line.size();
  while (end > begin) {
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(line[start]) & 0xC0) == 0x80) --start;
    std::size_t i = start;
    if (!is_white_space(utf8::next_code_point(line, i))) break;
    end = start;
  }
  return line.substr(begin, end - begin);
}

// Where text stops being UTF-8; npos when it never does.
std::size_t first_invalid_byte(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = utf8::valid_sequence(text.substr(i));
    if (length == 0) return i;
    i += length;
  }
  return std::string_view::npos;
}

}  // namespace

std::string list_file_text(const std::vector<std::string>& paths) {
  std::string text;
  for (const std::string& path : paths) (text += path) += kLineEnd;
  return text;
}

std::vector<std::string> list_file_paths(std::string_view text, const std::string& path) {
  if (const std::size_t at = first_invalid_byte(text); at != std::string_view::npos)
    throw std::runtime_error("Not UTF-8 text (byte " + std::to_string(at) + "): '" + path + "'");
  std::vector<std::string> paths;
  for_each_line(text, [&](std::string_view line) {
    if (const std::string_view listed = trimmed(line); !listed.empty()) paths.emplace_back(listed);
  });
  return paths;
}

void write_list_file(const std::string& path, const std::vector<std::string>& paths) {
  write_file_replacing(path, list_file_text(paths));
}

std::vector<std::string> read_list_file(const std::string& path) {
  return list_file_paths(read_small_file(path, kLargestListFile), path);
}

}  // namespace talvorin::filelist
