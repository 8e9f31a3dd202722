/*
 * Checks the table of file kinds against the parts of the program that must agree with it. The
 * extensions are compared with the formats the converter supports, sample paths are looked up for
 * their type text and icon, and the icon looks and the file dialog's filters are compared as whole
 * lists. A new format therefore needs its table entry, the converter's set and the expected filter
 * texts changed together.
 */
#include "filelist/file_kinds.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>

#include "converter/file_names.h"
#include "converter/pdf_converter.h"
#include "support/test_support.h"

namespace talvorin::filelist {
namespace {

TEST(FileKindsTest, CoverExactlyTheEnginesSupportedFormats) {
  PDFConverter converter(test::registry_with({}));
  std::set<std::string> kinds;
  for (const FileKind& kind : file_kinds()) kinds.insert(std::string(kind.extension));
  EXPECT_EQ(kinds, converter.supported_formats);
  // The set above swallows duplicates, so equal sizes mean that no extension is listed twice.
  EXPECT_EQ(kinds.size(), file_kinds().size());
}

struct KindCase {
  const char* path;
  const char* type;
  IconKind icon;
};

// GoogleTest finds this overload by its name and prints the path in failure messages instead of
// the raw bytes of the struct.
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.path; }

class TypeAndIconTest : public testing::TestWithParam<KindCase> {};

TEST_P(TypeAndIconTest, FollowTheExtension) {
  // Type text and icon are checked apart because they do not go together: "/d/a.md" has the type
  // "Unknown" and still gets the Text icon.
  EXPECT_EQ(type_text_of(GetParam().path), GetParam().type);
  const FileKind* kind = find_file_kind(file_extension(GetParam().path));
  // An extension outside the table gives a null pointer, which stands for the Default icon.
  EXPECT_EQ(kind ? kind->icon : IconKind::Default, GetParam().icon);
}

using enum IconKind;
// Beyond the plain extensions, the rows fix that case does not matter (REPORT.PDF), that only the
// last extension counts (a.tar.gz is no known kind), and that a leading dot does not start an
// extension (.hidden).
INSTANTIATE_TEST_SUITE_P(
    EveryExtension, TypeAndIconTest,
    testing::Values(KindCase{"/d/a.pdf", "Portable Document Format", Pdf},
                    KindCase{"/d/REPORT.PDF", "Portable Document Format", Pdf},
                    KindCase{"/d/a.doc", "Microsoft Office Word DOC", Word},
                    KindCase{"/d/a.docx", "Microsoft Office Word DOCX", Word},
                    KindCase{"/d/a.txt", "Text file", Text}, KindCase{"/d/a.rtf", "Rich Text Format", Text},
                    KindCase{"/d/a.md", "Unknown", Text}, KindCase{"/d/a.markdown", "Unknown", Text},
                    KindCase{"/d/a.html", "Unknown", Html}, KindCase{"/d/a.htm", "Unknown", Html},
                    KindCase{"/d/a.mht", "Unknown", Html}, KindCase{"/d/a.jpg", "Jpeg Image", Image},
                    KindCase{"/d/a.jpeg", "Jpeg Image", Image}, KindCase{"/d/a.png", "PNG Image", Image},
                    KindCase{"/d/a.bmp", "BMP Image", Image}, KindCase{"/d/a.tiff", "TIFF Image", Image},
                    KindCase{"/d/a.tif", "TIFF Image", Image}, KindCase{"/d/a.gif", "GIF Image", Image},
                    KindCase{"/d/a.heic", "High Efficiency Image File", Image},
                    KindCase{"/d/a.svg", "Unknown", Image},
                    KindCase{"/d/a.csv", "Comma-Separated Values", Spreadsheet},
                    KindCase{"/d/a.xlsx", "Microsoft Excel XLSX", Spreadsheet},
                    KindCase{"/d/a.xls", "Microsoft Excel XLS", Spreadsheet},
                    KindCase{"/d/a.json", "JSON Data File", Data}, KindCase{"/d/a.xml", "XML Document", Data},
                    KindCase{"/d/a.tar.gz", "Unknown", Default}, KindCase{"/d/.hidden", "Unknown", Default},
                    KindCase{"/d/Makefile", "Unknown", Default}),
    [](const testing::TestParamInfo<KindCase>& info) {
      // Cuts the leading "/d/" and replaces what GoogleTest does not allow in a name:
      // "/d/a.tar.gz" becomes "a_tar_gz". The results must differ from each other, so two rows may
      // not share a file name.
      std::string name = std::string(info.param.path).substr(3);
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

TEST(FileKindsTest, EveryIconHasOneLookAndDefaultIsLast) {
  std::set<IconKind> kinds;
  for (const IconLook& look : icon_looks()) kinds.insert(look.kind);
  // Equal sizes mean that no icon kind has two looks.
  EXPECT_EQ(kinds.size(), icon_looks().size());
  EXPECT_EQ(icon_looks().size(), 8u);
  EXPECT_EQ(icon_looks().back().kind, Default);
}

TEST(FileKindsTest, AddFilesFiltersInDialogOrder) {
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"All supported files",
       "*.pdf;*.doc;*.docx;*.txt;*.rtf;*.html;*.htm;*.mht;*.md;*.markdown;*.jpg;*.jpeg;*.png;*.bmp;*.tiff;"
       "*.tif;*.gif;*.heic;*.svg;*.csv;*.xlsx;*.xls;*.json;*.xml"},
      {"PDF files (*.pdf)", "*.pdf"},
      {"Word documents (*.doc;*.docx)", "*.doc;*.docx"},
      {"Text files (*.txt;*.rtf)", "*.txt;*.rtf"},
      {"Markdown files (*.md;*.markdown)", "*.md;*.markdown"},
      {"HTML files (*.html;*.htm;*.mht)", "*.html;*.htm;*.mht"},
      {"Image files (*.jpg;*.jpeg;*.png;*.bmp;*.tiff;*.tif;*.gif;*.heic;*.svg)",
       "*.jpg;*.jpeg;*.png;*.bmp;*.tiff;*.tif;*.gif;*.heic;*.svg"},
      {"Excel files (*.csv;*.xlsx;*.xls)", "*.csv;*.xlsx;*.xls"},
      {"Data files (*.json;*.xml)", "*.json;*.xml"},
      {"All files (*.*)", "*.*"},
  };
  // Copied into pairs of strings so that one comparison covers labels, patterns and order.
  std::vector<std::pair<std::string, std::string>> actual;
  for (const FileFilter& filter : add_files_filters()) actual.emplace_back(filter.label, filter.patterns);
  EXPECT_EQ(actual, expected);
}

}  // namespace
}  // namespace talvorin::filelist
