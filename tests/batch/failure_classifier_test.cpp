/*
 * Runs classify_failure over tables of paths and messages and compares the outcome, which describe
 * flattens to one string so that a row can state it as text. The first test pins the order of the
 * decision: unsupported format, then system library, then missing back-ends, then the plain
 * conversion error. It also checks whether the load-check callback was reached, since the first
 * two kinds must be settled without it. The second test keeps that callback empty and varies the
 * paths quoted in the message and the output folder, so that the reaction can come from the
 * failure's own words alone.
 */
#include "batch/failure_classifier.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/strings.h"
#include "converter/pdf_converter.h"
#include "support/test_support.h"

namespace talvorin::batch {
namespace {

// The tail of each unsupported-format text. Rows compare whole strings, so a format added, dropped
// or moved in the real list breaks them until this copy matches.
const std::string kFormats =
    "Supported formats: PDF, DOCX, DOC, TXT, RTF, HTML, HTM, MHT, MD, MARKDOWN, JPG, JPEG, PNG, BMP, TIFF, "
    "TIF, GIF, HEIC, SVG, CSV, XLSX, XLS, JSON, XML";

// Turns the variant into one comparable string. The first two alternatives are tested for; the
// last is taken with std::get, which throws bad_variant_access if the reaction ever holds a
// further kind. Packages are joined in the order given, so {"a", "b"} becomes "install [a,b]" and
// a changed order fails the row.
std::string describe(const Reaction& reaction) {
  if (const auto* box = std::get_if<Box>(&reaction)) return box->title + ": " + box->text;
  if (std::holds_alternative<SystemLibraryMissing>(reaction)) return "system library";
  std::string names;
  for (const auto& p : std::get<BackendsMissing>(reaction).packages) names += (names.empty() ? "" : ",") + p;
  return "install [" + names + "]";
}

// One row of the decision table. The reaction is written in the form describe returns, and
// load_check_asked is false where the file and message alone must decide.
struct Case {
  std::string path;
  std::string message;
  std::vector<std::string> missing;  // what the load check finds for the file's kind
  std::string reaction;
  bool load_check_asked;
};

TEST(FailureClassifierTest, TheFirstKindThatHoldsDecides) {
  const std::set<std::string> supported = PDFConverter(test::registry_with({})).supported_formats;
  const std::string unsupported_png = "Unsupported File Format: The file format '.png' is not supported.\n\n"
                                      "File: Scan.PNG\n\n" + kFormats;
  // Rows combine signals to show which one wins. The a.svg row with "unsupported file format,
  // cairo missing" and {"x"} satisfies three kinds at once and must still end as unsupported, with
  // no load check. Among the install hints, one with two blanks before the name yields nothing, so
  // the search goes on and finds libxml2 in the next hint. "LibCsv3 libbar" gives libcsv3 alone:
  // lower-cased, first name only.
  const std::vector<Case> cases = {
      // Unsupported: the kind itself, or the message in any letter case.
      {"/in/notes.gz", "Unsupported file format: .gz", {},
       "Unsupported File Format: The file format '.gz' is not supported.\n\nFile: notes.gz\n\n" + kFormats, false},
      {"/in/Makefile", "anything", {},
       "Unsupported File Format: The file format '.' is not supported.\n\nFile: Makefile\n\n" + kFormats, false},
      {"/in/Scan.PNG", "UNSUPPORTED File Format here", {}, unsupported_png, false},
      {"/in/Scan.PNG", "Conversion Not Implemented for: .png", {}, unsupported_png, false},
      {"/in/a.svg", "unsupported file format, cairo missing", {"x"},
       "Unsupported File Format: The file format '.svg' is not supported.\n\nFile: a.svg\n\n" + kFormats, false},
      // System library: the words anywhere, also inside longer words and package names.
      {"/in/a.svg", "Error loading libCairo2: missing", {"x"}, "system library", false},
      {"/in/a.svg", "needs the pangocairomm layer", {"x"}, "system library", false},
      {"/in/a.html", "GObject type error", {"x"}, "system library", false},
      {"/in/a.docx", "no libgtk-3.so.0", {"x"}, "system library", false},
      {"/in/a.svg", "Install it: apt-get install libcairo2", {}, "system library", false},
      // Missing back-ends: the kind's own first, else the first package of an install hint.
      {"/in/a.docx", "Error converting DOCX file: apt-get install other", {"libzip4"}, "install [libzip4]", true},
      {"/in/a.xlsx", "boom", {"a", "b"}, "install [a,b]", true},
      {"/in/a.pdf", "Needs more.\nRun: Apt-Get Install LibCsv3 libbar", {}, "install [libcsv3]", true},
      {"/in/a.pdf", "try apt-get install\tlibcsv3", {}, "Conversion Error: Error converting a.pdf:\ntry apt-get install\tlibcsv3", true},
      {"/in/a.pdf", "apt-get install ", {}, "Conversion Error: Error converting a.pdf:\napt-get install ", true},
      {"/in/a.pdf", "apt-get install  x; apt-get install libxml2", {}, "install [libxml2]", true},
      // A name read from the message is offered only when it is one of our packages.
      {"/in/a.pdf", "apt-get install libfoo", {}, "Conversion Error: Error converting a.pdf:\napt-get install libfoo", true},
      {"/in/a.pdf", "apt-get install libzip4;reboot", {},
       "Conversion Error: Error converting a.pdf:\napt-get install libzip4;reboot", true},
      {"/in/a.pdf", "apt-get install --reinstall", {},
       "Conversion Error: Error converting a.pdf:\napt-get install --reinstall", true},
      // Anything else, the message as it was.
      {"/in/Report.PDF", "Conversion timeout after 60 seconds", {},
       "Conversion Error: Error converting Report.PDF:\nConversion timeout after 60 seconds", true},
  };
  for (const auto& c : cases) {
    bool asked = false;
    std::string asked_for;
    const RunFile file{c.path, c.path.substr(c.path.rfind('/') + 1)};
    // The callback notes that it was called and with what, then answers with the row's packages.
    // Both variables are fresh for each row, so a call in one row can't hide a missing one in the
    // next.
    const Reaction reaction = classify_failure(file, c.message, supported, [&](const std::string& extension) {
      asked = true;
      asked_for = extension;
      return c.missing;
    });
    EXPECT_EQ(describe(reaction), c.reaction) << c.path << " / " << c.message;
    EXPECT_EQ(asked, c.load_check_asked) << c.path << " / " << c.message;
    if (asked) {
      // For "/in/Report.PDF" the check must be asked about ".pdf". This stands behind the asked
      // test because a path without a dot, such as "/in/Makefile", makes rfind return npos, and
      // substr would throw.
      EXPECT_EQ(asked_for, to_lower(file.path.substr(file.path.rfind('.')))) << "lower-case extension with its dot";
    }
  }
}

// The words are those of the failure, not of the paths it quotes: a file under
// ~/gtk-notes/ or ~/cairo-trip/ fails as any other file would.
TEST(FailureClassifierTest, PathsInTheMessageDecideNothing) {
  const std::set<std::string> supported = PDFConverter(test::registry_with({})).supported_formats;
  // Lets a row quote the absolute form of a path that was given relative, as a system error may
  // do.
  const std::string cwd = std::filesystem::current_path().string();
  struct PathCase {
    std::string path, message, output_folder, reaction;  // "error": the Conversion Error box
  };
  // Each folder name holds a word that would otherwise decide the outcome: gtk, cairo, gobject or
  // an install hint. The paths appear plain, as a file URL, percent-encoded, relative, absolute,
  // and as a staging file below the output folder. The last two rows keep a real cause next to the
  // path, so dropping too much of the message fails as well.
  const std::vector<PathCase> cases = {
      {"/home/u/gtk-notes/a.txt", "No such file or directory: '/home/u/gtk-notes/a.txt'", "/out", "error"},
      {"/home/u/cairo-trip/a.html", "cannot open file:///home/u/cairo-trip/a.html: net::ERR_ABORTED", "/out",
       "error"},
      {"/home/u/cairo trip/Grüße.html", "cannot open file:///home/u/cairo%20trip/Gr%C3%BC%C3%9Fe.html: failed",
       "/out", "error"},
      {"gtk-notes/a.txt", "Is a directory: '" + cwd + "/gtk-notes/a.txt' and 'gtk-notes/a.txt'", "/out", "error"},
      {"/in/a.pdf", "Permission denied: '/home/u/gobject-pdfs/.talvorin-ab12cd.part'", "/home/u/gobject-pdfs/",
       "error"},
      {"/in/apt-get install evil/a.pdf", "No such file or directory: '/in/apt-get install evil/a.pdf'", "/out",
       "error"},
      // What the failure itself says still counts.
      {"/home/u/gtk-notes/a.svg", "'/home/u/gtk-notes/a.svg': libcairo.so.2: cannot open shared object file",
       "/out", "system library"},
      {"/in/a.pdf", "Needs libqpdf29.\nRun: apt-get install libqpdf29", ".", "install [libqpdf29]"},
  };
  for (const auto& c : cases) {
    const RunFile file{c.path, c.path.substr(c.path.rfind('/') + 1)};
    const Reaction reaction = classify_failure(
        file, c.message, supported, [](const std::string&) { return std::vector<std::string>{}; }, c.output_folder);
    // The shorthand "error" expands to the full box text with the message unchanged: paths are
    // disregarded for the decision but must still be shown to the user.
    const std::string expected =
        c.reaction == "error" ? "Conversion Error: Error converting " + file.name + ":\n" + c.message : c.reaction;
    EXPECT_EQ(describe(reaction), expected) << c.path << " / " << c.message;
  }
}

}  // namespace
}  // namespace talvorin::batch
