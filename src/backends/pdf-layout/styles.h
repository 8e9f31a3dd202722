// The paragraph styles of the flowing layout: the body and headings of levels 1 to 6.
#pragma once

namespace talvorin::backends::layout {

struct TextStyle {
  double size;          // points
  bool bold;
  bool italic;
  double leading;       // baseline to baseline, points; taller lines get their own height
  double space_before;  // points above the paragraph, dropped at the top of a page
};

inline constexpr int kBodyStyle = 0;
inline constexpr int kStyleCount = 7;  // body, then heading levels 1 to 6

// Families tried in order; fontconfig's fallback finds fonts for other scripts.
inline constexpr const char* kFontFamilies = "Noto Sans,sans-serif";

// Index 0 is the body, index n heading level n.
inline constexpr TextStyle kStyles[kStyleCount] = {
    {10.5, false, false, 14.7, 0},  // body: 10.5 pt on 14.7 pt
    {20.0, true, false, 25.0, 14},
    {16.0, true, false, 20.5, 12},
    {13.5, true, false, 17.5, 10},
    {12.0, true, false, 15.5, 8},
    {10.5, true, false, 14.7, 7},
    {10.5, true, true, 14.7, 7},
};

}  // namespace talvorin::backends::layout
