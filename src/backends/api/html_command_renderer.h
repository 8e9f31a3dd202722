// html-command-renderer: HTML to PDF through the external wkhtmltopdf program.
#pragma once

#include <string>
#include <string_view>

namespace talvorin::backends {

class HtmlCommandRenderer {
 public:
  static constexpr std::string_view name = "html-command-renderer";
  virtual ~HtmlCommandRenderer() = default;

  // Runs wkhtmltopdf with its default page options on the page given as text
  // (UTF-8) and writes its PDF to output_path; the page loads no local file and
  // nothing from the network. Throws when the program cannot be found, ends with an
  // error or outlives its time limit.
  virtual void render_text(std::string_view html, const std::string& output_path) = 0;
};

}  // namespace talvorin::backends
