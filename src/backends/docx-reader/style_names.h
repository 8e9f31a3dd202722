// The names of a document's paragraph styles, by style id.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "backends/common/zip_package.h"

namespace talvorin::backends::docx {

class StyleNames {
 public:
  // From the styles part. Without one, the default is "Normal" and only the ids of
  // Word's built-in Title and Heading1 to Heading9 styles have names.
  StyleNames(zip::Package& package, const std::optional<std::string>& styles_part);

  // The name of the paragraph style with this id; the default paragraph style's name
  // for an empty or unknown id (as word processors show such paragraphs).
  const std::string& of(std::string_view style_id) const;

 private:
  std::map<std::string, std::string, std::less<>> names_;
  std::string default_name_ = "Normal";
};

// A style's name as word processors show it: Word stores some of its built-in names
// in lower case ("heading 1", "caption") and shows them capitalised ("Heading 1").
std::string shown_style_name(std::string_view stored);

}  // namespace talvorin::backends::docx
