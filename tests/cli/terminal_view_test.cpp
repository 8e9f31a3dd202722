/*
 * Drives a TerminalView through whole runs and compares byte for byte what it wrote to two
 * temporary files standing in for standard output and standard error. Result lines go to the first
 * stream, and the progress bar and boxes to the second, so each stream is checked on its own. The
 * view lives in an inner scope and is destroyed before the streams are read, so anything it writes
 * on the way out is counted too. The streams are closed by the test, after the view has gone.
 */
#include "cli/terminal_view.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace talvorin::cli {
namespace {

// Flushes before rewinding, then reads from the start, so the result is the whole file and not
// just what follows the current position.
std::string contents(std::FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  // c is an int so that EOF stays distinct from a byte of value 0xFF.
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  return text;
}

// The bar of a terminal: redrawn in place, cleared for every block, ended by the run.
TEST(TerminalViewTest, ProgressBarMakesWayForBlocksAndEndsWithTheRun) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  {
    TerminalView view(2, out, err, true);
    // This text appears nowhere in the expected output: the first thing drawn is the bar for
    // a.pdf, on the next call.
    view.update_status_bar("Converting 2 files...", "2 files in list");
    view.update_file_status("/in/a.pdf", "Converting... (1/2)");
    view.update_file_status("/in/a.pdf", "✓ Completed");
    // A finished file clears the bar, writes its line to out, then redraws the bar with the count
    // raised to 1/2 and the last row kept.
    view.file_converted("/in/a.pdf", "/out/a.pdf", 0.5);
    view.update_file_status("/in/b.gz", "Converting... (2/2)");
    view.update_file_status("/in/b.gz", "✗ Error");
    view.file_failed("/in/b.gz", "Unsupported file format: .gz", 0.1);
    view.show_box({"Unsupported File Format", "text", batch::Icon::Information});
    view.update_status_bar_with_list_count("Conversion completed!");
    view.enable_start();
    // The bar has already been ended with a newline, so this box is printed with no clearing
    // before it and no redraw after it.
    view.show_box({"Conversion Complete", "done", batch::Icon::Information});
    EXPECT_FALSE(view.all_converted());
  }
  EXPECT_EQ(contents(out), "OK /in/a.pdf -> /out/a.pdf\nERROR /in/b.gz: Unsupported file format: .gz\n");
  auto line = [](const std::string& filled, const std::string& count, const std::string& row) {
    return "\r[" + filled + "] " + count + " " + row + "\033[K";
  };
  // The bar is 30 cells wide: one of two files fills 30 * 1 / 2 = 15 of them. A failed file counts
  // as done, so the bar still reaches 2/2.
  const std::string none(30, ' '), half = std::string(15, '#') + std::string(15, ' '), full(30, '#');
  const std::string clear = "\r\033[K";
  EXPECT_EQ(contents(err), line(none, "0/2", "a.pdf: Converting... (1/2)") +
                               line(none, "0/2", "a.pdf: ✓ Completed") + clear +
                               line(half, "1/2", "a.pdf: ✓ Completed") +
                               line(half, "1/2", "b.gz: Converting... (2/2)") + line(half, "1/2", "b.gz: ✗ Error") +
                               clear + line(full, "2/2", "b.gz: ✗ Error") + clear +
                               "[Unsupported File Format] text\n" + line(full, "2/2", "b.gz: ✗ Error") +
                               line(full, "2/2", "") + "\n[Conversion Complete] done\n");
  std::fclose(out);
  std::fclose(err);
}

// JSON lines: a split input is one object, its first page file and the number of page
// files; a combine adds an object of its own, with no input, whether it worked or not.
TEST(TerminalViewTest, JsonLinesOfSplitAndCombinedRuns) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  {
    // The page counter returns the length of the path, so a count that came from it can be
    // recognised: "/o/All.pdf" has 10 characters and gives "pages":10. The split object shows 2,
    // its number of files, and not 16, the length of its first path.
    TerminalView view(2, out, err, false, [](const std::string& pdf) { return std::optional<int>(pdf.size()); });
    view.file_split("/in/a.pdf", {"/o/a_page_01.pdf", "/o/a_page_02.pdf"}, 1.25);
    view.files_combined("/o/All.pdf");
    // True although two inputs were announced and one was reported: the answer turns on failures,
    // as the failed combine below shows.
    EXPECT_TRUE(view.all_converted());
    view.combine_failed("Error combining PDFs: broken");
    EXPECT_FALSE(view.all_converted());
  }
  EXPECT_EQ(contents(out),
            R"({"input":"/in/a.pdf","status":"ok","output":"/o/a_page_01.pdf","message":"","seconds":1.25,"pages":2})"
            "\n"
            R"({"input":null,"status":"ok","output":"/o/All.pdf","message":"","seconds":null,"pages":10})"
            "\n"
            R"({"input":null,"status":"error","output":null,"message":"Error combining PDFs: broken","seconds":null,"pages":null})"
            "\n");
  EXPECT_EQ(contents(err), "");
  std::fclose(out);
  std::fclose(err);
}

}  // namespace
}  // namespace talvorin::cli
