// The one table of what the file list knows about each supported extension: the
// Type column's text, the icon, and the Add Files filter it belongs to. The icon
// looks and the dialog's filters are derived from it here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace talvorin::filelist {

enum class IconKind { Pdf, Word, Spreadsheet, Image, Text, Html, Data, Default };

// Groups of the Add Files dialog, in the dialog's order.
enum class FilterGroup { Pdf, Word, Text, Markdown, Html, Image, Excel, Data };

struct FileKind {
  std::string_view extension;  // lower case, with its dot
  std::string_view type_text;  // empty where the kind has no name of its own
  IconKind icon;
  FilterGroup filter;
};

// Every supported extension, in the order the "All supported files" filter lists them.
const std::vector<FileKind>& file_kinds();
// The row of an extension (lower case, with its dot), or null.
const FileKind* find_file_kind(std::string_view extension);

// Type column text of a path: looked up by its extension, "Unknown" without an entry.
std::string type_text_of(std::string_view path);

struct Rgb {
  unsigned char r, g, b;
};

// A 16x16 icon: one background colour and one white bold letter at an offset.
struct IconLook {
  IconKind kind;
  Rgb background;
  std::string_view letter;
  int point_size;
  int x, y;
};
// Every icon, Default last.
const std::vector<IconLook>& icon_looks();

struct FileFilter {
  std::string label;
  std::string patterns;  // "*.doc;*.docx"
};
// The Add Files dialog's filters, the default first.
const std::vector<FileFilter>& add_files_filters();

}  // namespace talvorin::filelist
