// svg-renderer: SVG drawings to PDF, as vectors, with librsvg on Cairo.
#pragma once

#include <string>
#include <string_view>

namespace talvorin::backends {

class SvgRenderer {
 public:
  static constexpr std::string_view name = "svg-renderer";
  virtual ~SvgRenderer() = default;

  // Draws the SVG file onto one PDF page of the drawing's own size (its width and
  // height, or else its view box, in CSS pixels of 1/96 inch). Nothing outside the
  // file is loaded: no linked image, style sheet or include, no external entity,
  // nothing from the network. Throws with librsvg's (or Cairo's) description.
  virtual void render_file(const std::string& svg_path, const std::string& output_path) = 0;
};

}  // namespace talvorin::backends
