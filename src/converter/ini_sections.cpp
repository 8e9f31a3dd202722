#include "converter/ini_sections.h"

#include <ini.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "common/strings.h"
#include "common/utf8.h"
#include "converter/text_reading.h"

namespace talvorin {

namespace {

bool is_text(std::string_view line) { return utf8::is_valid(line) && line.find('\0') == std::string_view::npos; }

// Hands libinih one line per call and knows which line of the text that is. After
// each section header it hands over one made-up key line, so the handler learns of
// every section libinih opens, also of an empty one given a second time (libinih
// tells a handler only of keys).
class LineFeed {
 public:
  explicit LineFeed(std::vector<std::string_view> lines) : lines_(std::move(lines)) {}

  static char* read(char* buffer, int size, void* self) { return static_cast<LineFeed*>(self)->read(buffer, size); }

  // The 1-based number of the line last handed over.
  std::size_t line_number() const { return number_; }
  bool at_section_marker() const { return marker_; }

 private:
  char* read(char* buffer, int size) {
    std::string_view line;
    if (marker_due_) {
      marker_due_ = false;
      marker_ = true;
      line = "section=";
    } else {
      if (next_ == lines_.size()) return nullptr;
      marker_ = false;
      number_ = ++next_;
      line = lines_[next_ - 1];
      // libinih takes a line whose first non-blank character is "[" as a section header.
      const std::size_t first = line.find_first_not_of(" \t\v\f");
      marker_due_ = first != std::string_view::npos && line[first] == '[';
    }
    // The buffer holds the longest line (set up by the caller), its line end and a NUL.
    line = line.substr(0, static_cast<std::size_t>(size) - 2);
    std::memcpy(buffer, line.data(), line.size());
    buffer[line.size()] = '\n';
    buffer[line.size() + 1] = '\0';
    return buffer;
  }

  std::vector<std::string_view> lines_;
  std::size_t next_ = 0, number_ = 0;
  bool marker_ = false, marker_due_ = false;
};

struct Reading {
  explicit Reading(std::vector<std::string_view> lines) : feed(std::move(lines)) {}
  LineFeed feed;
  IniSections sections;
  bool in_section = false;
  std::string fault;  // why the handler stopped the reading
};

int on_entry(void* user, const char* section, const char* name, const char* value) {
  Reading& r = *static_cast<Reading*>(user);
  if (r.feed.at_section_marker()) {
    r.in_section = true;
    if (r.sections.emplace(section, IniSections::mapped_type{}).second) return 1;
    r.fault = "section [" + std::string(section) + "] given twice";
    return 0;
  }
  if (!r.in_section) {
    r.fault = "text before the first section header";
    return 0;
  }
  if (r.sections[section].emplace(to_lower(name), value).second) return 1;
  r.fault = "key '" + std::string(name) + "' given twice in section [" + section + "]";
  return 0;
}

}  // namespace

IniSections read_ini_sections(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<std::string_view> lines = split_lines(text);
  std::size_t longest = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!is_text(lines[i])) throw MalformedIni("line " + std::to_string(i + 1) + " is not UTF-8 text");
    longest = std::max(longest, lines[i].size());
  }

  Reading reading(std::move(lines));
  // libinih keeps its options in globals: set ours for each reading, one at a time.
  static std::mutex options_mutex;
  std::lock_guard lock(options_mutex);
  ini_allow_multiline = false;        // an indented line is a line of its own
  ini_allow_inline_comments = false;  // a value runs to the end of its line, " ;" and all
  ini_allow_no_value = false;         // a line without "=" or ":" is malformed
  ini_stop_on_first_error = true;
  ini_use_stack = false;              // a buffer for the longest line, however long
  ini_allow_realloc = false;
  ini_max_line = ini_initial_alloc = static_cast<int>(std::max<std::size_t>(longest + 2, 16));
  const int error = ini_parse_stream(&LineFeed::read, &reading.feed, &on_entry, &reading);
  if (error == 0) return std::move(reading.sections);
  if (error < 0) throw MalformedIni("cannot read the settings");
  const std::string where = "line " + std::to_string(reading.feed.line_number()) + ": ";
  if (!reading.fault.empty()) throw MalformedIni(where + reading.fault);
  throw MalformedIni(where + "neither a section header, a key line nor a comment");
}

}  // namespace talvorin
