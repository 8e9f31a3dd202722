/*
 * Holds the table of supported extensions and derives the Type text, the icon looks and the Add
 * Files filters from it. Each table is a function-local static, built on the first call and
 * unchanged after that, so the references and row pointers handed out stay valid. A new extension
 * needs a row in file_kinds; its filter patterns follow from that row.
 */
#include "filelist/file_kinds.h"

#include "converter/file_names.h"

namespace talvorin::filelist {

namespace {

using enum IconKind;
using G = FilterGroup;

struct GroupLabel {
  FilterGroup group;
  std::string_view name;
};

// Dialog order of the groups; each label ends in its patterns.
const GroupLabel kGroupLabels[] = {
    {G::Pdf, "PDF files"},       {G::Word, "Word documents"}, {G::Text, "Text files"},
    {G::Markdown, "Markdown files"}, {G::Html, "HTML files"},     {G::Image, "Image files"},
    {G::Excel, "Excel files"},   {G::Data, "Data files"},
};

// Joins with ';' and no trailing separator: .doc and .docx give "*.doc;*.docx".
std::string patterns_of(const std::vector<const FileKind*>& kinds) {
  std::string out;
  for (const FileKind* kind : kinds) {
    if (!out.empty()) out += ';';
    out += '*';
    out += kind->extension;
  }
  return out;
}

}  // namespace

const std::vector<FileKind>& file_kinds() {
  // Row order shows up in the filters, where patterns appear in the order of these rows. The views
  // refer to string literals, so they never dangle.
  static const std::vector<FileKind> table = {
      {".pdf", "Portable Document Format", Pdf, G::Pdf},
      {".doc", "Microsoft Office Word DOC", Word, G::Word},
      {".docx", "Microsoft Office Word DOCX", Word, G::Word},
      {".txt", "Text file", Text, G::Text},
      {".rtf", "Rich Text Format", Text, G::Text},
      {".html", "", Html, G::Html},
      {".htm", "", Html, G::Html},
      {".mht", "", Html, G::Html},
      {".md", "", Text, G::Markdown},
      {".markdown", "", Text, G::Markdown},
      {".jpg", "Jpeg Image", Image, G::Image},
      {".jpeg", "Jpeg Image", Image, G::Image},
      {".png", "PNG Image", Image, G::Image},
      {".bmp", "BMP Image", Image, G::Image},
      {".tiff", "TIFF Image", Image, G::Image},
      {".tif", "TIFF Image", Image, G::Image},
      {".gif", "GIF Image", Image, G::Image},
      {".heic", "High Efficiency Image File", Image, G::Image},
      {".svg", "", Image, G::Image},
      {".csv", "Comma-Separated Values", Spreadsheet, G::Excel},
      {".xlsx", "Microsoft Excel XLSX", Spreadsheet, G::Excel},
      {".xls", "Microsoft Excel XLS", Spreadsheet, G::Excel},
      {".json", "JSON Data File", Data, G::Data},
      {".xml", "XML Document", Data, G::Data},
  };
  return table;
}

// Compares exactly, so ".PDF" or "pdf" finds nothing; callers pass the extension already in lower
// case and with its dot.
const FileKind* find_file_kind(std::string_view extension) {
  for (const FileKind& kind : file_kinds())
    if (kind.extension == extension) return &kind;
  return nullptr;
}

std::string type_text_of(std::string_view path) {
  const FileKind* kind = find_file_kind(file_extension(path));
  // A supported extension with an empty type_text reads "Unknown" too: ".html" has a row and an
  // icon but no text of its own.
  return kind && !kind->type_text.empty() ? std::string(kind->type_text) : "Unknown";
}

const std::vector<IconLook>& icon_looks() {
  // Every IconKind used in file_kinds needs a look here, and so does Default, because the panel
  // looks up both with at(), which throws on a missing key.
  static const std::vector<IconLook> looks = {
      {Pdf, {220, 20, 60}, "P", 10, 4, 2},       {Word, {0, 70, 127}, "W", 9, 3, 2},
      {Spreadsheet, {33, 115, 70}, "X", 9, 4, 2}, {Image, {255, 140, 0}, "I", 9, 5, 2},
      {Text, {100, 100, 100}, "T", 9, 4, 2},     {Html, {228, 77, 38}, "H", 8, 5, 2},
      {Data, {0, 128, 128}, "D", 8, 5, 2},       {Default, {150, 150, 150}, "?", 8, 5, 2},
  };
  return looks;
}

const std::vector<FileFilter>& add_files_filters() {
  static const std::vector<FileFilter> filters = [] {
    std::vector<const FileKind*> all;
    for (const FileKind& kind : file_kinds()) all.push_back(&kind);
    std::vector<FileFilter> out = {{"All supported files", patterns_of(all)}};
    // One filter per label, in label order. A group without a label would show only under "All
    // supported files".
    for (const GroupLabel& label : kGroupLabels) {
      std::vector<const FileKind*> members;
      for (const FileKind* kind : all)
        if (kind->filter == label.group) members.push_back(kind);
      const std::string patterns = patterns_of(members);
      // The label repeats the patterns for the user to read: "Word documents (*.doc;*.docx)", with
      // "*.doc;*.docx" as the patterns themselves.
      out.push_back({std::string(label.name) + " (" + patterns + ")", patterns});
    }
    out.push_back({"All files (*.*)", "*.*"});
    return out;
  }();
  return filters;
}

}  // namespace talvorin::filelist
