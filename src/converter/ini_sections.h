// INI text, read with libinih under the settings file's rules: section names match
// exactly, key names without regard to letter case, "=" or ":" parts a key from its
// value, lines beginning with "#" or ";" are comments. Text before the first section
// header, a section or a key given twice, and a line that is none of these make the
// text malformed. A value runs to the end of its line: no inline comments, no
// continuation lines, no length limit.
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

namespace talvorin {

// Section name -> lower-case key name -> value.
using IniSections = std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>>;

// Why text is malformed: "line {n}: ...".
class MalformedIni : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws MalformedIni.
IniSections read_ini_sections(std::string_view text);

}  // namespace talvorin
