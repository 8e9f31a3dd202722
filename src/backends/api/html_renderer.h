// html-renderer: HTML and CSS to PDF, with the page's own styles and scripts.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace talvorin::backends {

struct HtmlRenderOptions {
  // Relative addresses of images, style sheets and links resolve against this folder;
  // without it they lead nowhere. The page loads local files only from this folder
  // and below (from none without it): nothing else on this machine.
  std::optional<std::string> base_folder;
  // Presentational attributes (width, height, align, bgcolor, border, ...) act as
  // styles, as browsers show them; without hints the page is printed without them.
  bool presentational_hints = true;
};

class HtmlRenderer {
 public:
  static constexpr std::string_view name = "html-renderer";
  virtual ~HtmlRenderer() = default;

  // Writes a PDF of the page in html_path (HTML, XHTML or MHT, read and decoded by
  // the renderer). Pages are A4 with 15 mm margins unless the page's own @page
  // style says otherwise; backgrounds print.
  virtual void render_file(const std::string& html_path, const std::string& output_path,
                           const HtmlRenderOptions& options) = 0;
  // The same for a page given as text (UTF-8).
  virtual void render_text(std::string_view html, const std::string& output_path,
                           const HtmlRenderOptions& options) = 0;

  // How long a page may take to finish loading, and then to print, before it is
  // given up (defaults: 15 s and 120 s). A page held up by a script that never ends
  // is printed once more with scripts off.
  virtual void set_deadlines(std::chrono::milliseconds load, std::chrono::milliseconds print) = 0;

  // Starts the renderer in the background for pages that are to come, ready to print
  // up to `pages` of them at once: the first pages then wait for no more of the start
  // than is left. Returns at once; a start that fails is tried again by the first page.
  virtual void start_early(std::size_t /*pages*/) {}
};

}  // namespace talvorin::backends
