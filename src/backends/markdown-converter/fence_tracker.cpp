/*
 * Tells line by line whether a line lies in a fenced code block, remembering the open fence
 * between calls, so each line must be passed once and in order.
 */
#include "backends/markdown-converter/additions.h"

namespace talvorin::backends::markdown {

bool FenceTracker::in_code(std::string_view line) {
  std::size_t indent = 0;
  while (indent < line.size() && line[indent] == ' ') ++indent;
  std::size_t run = 0;
  if (indent <= 3 && indent < line.size() && (line[indent] == '`' || line[indent] == '~')) {
    const char c = line[indent];
    while (indent + run < line.size() && line[indent + run] == c) ++run;
    if (run < 3) run = 0;
  }
  if (fence_char_ == 0) {
    if (run == 0) return false;
    fence_char_ = line[indent];
    fence_length_ = run;
    return true;
  }
  // A fence of four is not closed by three. With run at 0 the first test fails, so line[indent] is
  // not read past the end.
  if (run >= fence_length_ && line[indent] == fence_char_ &&
      line.find_first_not_of(" \t\r\n", indent + run) == std::string_view::npos) {
    fence_char_ = 0;
  }
  return true;
}

}  // namespace talvorin::backends::markdown
