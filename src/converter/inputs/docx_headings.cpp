/*
 * Parses the number left in a style name digit by digit, so that a rest that is no number gives 0.
 */
#include "converter/inputs/docx_headings.h"

#include <algorithm>
#include <string>

#include "common/strings.h"

namespace talvorin {

int docx_heading_level(std::string_view style_name) {
  if (!contains(style_name, "Heading")) return 0;
  std::string level = contains(style_name, "Heading ") ? replace_all(std::string(style_name), "Heading ", "") : "1";

  const std::size_t first = level.find_first_not_of(' ');
  if (first == std::string::npos) return 0;
  const std::string_view number = std::string_view(level).substr(first, level.find_last_not_of(' ') + 1 - first);
  // A sign is let through here: "+3" gives 3, while "-3" is turned down after its digits are read.
  std::size_t i = number[0] == '+' || number[0] == '-' ? 1 : 0;
  if (i == number.size()) return 0;
  long value = 0;
  for (; i < number.size(); ++i) {
    if (number[i] < '0' || number[i] > '9') return 0;
    // The cap also keeps a long run of digits from overflowing: 9999 goes 9, 99, 100, 100 and ends
    // as 6.
    value = std::min(value * 10 + (number[i] - '0'), 100L);  // anything above 6 is 6
  }
  if (number[0] == '-' || value < 1) return 0;
  return static_cast<int>(std::min(value, 6L));
}

}  // namespace talvorin
