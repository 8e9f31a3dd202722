// Page geometry in PDF points (1/72 inch), origin at the lower left corner of the page.
#pragma once

namespace talvorin {

struct PageSize {
  double width = 0;
  double height = 0;
};

struct Margins {
  double left = 0;
  double right = 0;
  double top = 0;
  double bottom = 0;

  static Margins all(double m) { return {m, m, m, m}; }
};

struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

}  // namespace talvorin
