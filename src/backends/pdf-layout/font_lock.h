// One thread at a time in Cairo's and Pango's fonts.
//
// Cairo 1.16 keeps at most ten FreeType faces open for the whole process. To open
// another it closes one that no thread seems to hold (reading the count of holders
// without that font's lock), and it opens faces outside its own locks, on the one
// FreeType library that all its fonts share. Text in many scripts has it open and
// close faces all the time; from two threads at once that corrupts FreeType's lists
// and frees faces in use. So every call in this module that may reach Cairo's
// fonts (Pango laying out, Cairo drawing or writing a PDF, the last reference to a
// font going) holds this lock, whichever document and thread it works for.
// HarfBuzz alone (the fast path, the layout's own writer) needs no lock.
#pragma once

#include <mutex>

namespace talvorin::backends::layout {

inline std::mutex& cairo_fonts_mutex() {
  static std::mutex mutex;
  return mutex;
}

[[nodiscard]] inline std::unique_lock<std::mutex> lock_cairo_fonts() {
  return std::unique_lock<std::mutex>(cairo_fonts_mutex());
}

}  // namespace talvorin::backends::layout
