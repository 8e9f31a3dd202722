// Which paragraph styles of a DOCX document make headings.
#pragma once

#include <string_view>

namespace talvorin {

// The heading level (1 to 6) a paragraph style's name gives, or 0 for an ordinary
// paragraph. A name holding "Heading " gives the number that remains when every
// "Heading " is taken out ("Heading 2" gives 2, "Heading 9" gives 6); a name holding
// "Heading" without the blank gives 1 ("TOC Heading"); anything else, a number below 1
// or a rest that is no number ("Heading 1 Char") gives 0. Letter case counts.
int docx_heading_level(std::string_view style_name);

}  // namespace talvorin
