#include "converter/output_naming.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "converter/conversion_error.h"
#include "support/test_support.h"

namespace talvorin {
namespace {

using test::TempDir;

std::time_t jan31_235959() {
  std::tm t{};
  t.tm_year = 2025 - 1900;
  t.tm_mon = 0;
  t.tm_mday = 31;
  t.tm_hour = 23;
  t.tm_min = 59;
  t.tm_sec = 59;
  t.tm_isdst = -1;
  return std::mktime(&t);
}

TEST(FilenamePatternTest, FillsPlaceholdersAndAddsPdfWithCase) {
  const std::time_t now = jan31_235959();
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{original_name}.pdf", "a.pdf"},
      {"{original_name}_converted.pdf", "a_converted.pdf"},
      {"{original_name}_{timestamp}.pdf", "a_20250131_235959.pdf"},
      {"{date}-{original_name}", "2025-01-31-a.pdf"},
      {"{original_name}.PDF", "a.PDF.pdf"},
      {"Custom...", "Custom....pdf"},
      {"{other} {original_name}{original_name}", "{other} aa.pdf"},
  };
  for (const auto& [pattern, name] : cases) EXPECT_EQ(expand_filename_pattern(pattern, "a", now), name) << pattern;
}

TEST(OutputReservationTest, TakesTheNextFreeNumberOnTheSameBase) {
  TempDir dir;
  dir.write("a.pdf", "x");
  dir.write("a_1.pdf", "x");
  OutputReservation r(dir.path(), "a.pdf", false, "/in/a.txt");
  EXPECT_EQ(r.final_path(), dir / "a_2.pdf");
  OutputReservation r2(dir.path(), "Custom....pdf", false, "/in/a.txt");
  OutputReservation r3(dir.path(), "Custom....pdf", false, "/in/b.txt");
  EXPECT_EQ(r2.final_path(), dir / "Custom....pdf");
  EXPECT_EQ(r3.final_path(), dir / "Custom..._1.pdf");
}

TEST(OutputReservationTest, OverwriteReplacesAtCommitInOneRename) {
  TempDir dir;
  dir.write("a.pdf", "old");
  struct stat before {};
  ::stat((dir / "a.pdf").c_str(), &before);
  OutputReservation r(dir.path(), "a.pdf", true, "/in/a.txt");
  EXPECT_EQ(r.final_path(), dir / "a.pdf");
  std::ofstream(r.staging_path()) << "new";
  EXPECT_EQ(test::read_file(dir / "a.pdf"), "old");  // untouched until the new file is whole
  r.commit();
  EXPECT_EQ(test::read_file(dir / "a.pdf"), "new");
  struct stat st {};
  ::stat((dir / "a.pdf").c_str(), &st);
  EXPECT_NE(st.st_ino, before.st_ino);
  EXPECT_EQ(dir.files(), std::vector<std::string>{"a.pdf"});
}

TEST(OutputReservationTest, NeverChoosesTheInputItself) {
  TempDir dir;
  const std::string input = dir.write("scan.pdf", "original");
  dir.write("scan_1.pdf", "earlier output");
  OutputReservation r(dir.path(), "scan.pdf", true, input);
  EXPECT_EQ(r.final_path(), dir / "scan_1.pdf");
  std::ofstream(r.staging_path()) << "new";
  r.commit();
  EXPECT_EQ(test::read_file(input), "original");
}

TEST(OutputReservationTest, AChosenNameIsHeldUntilReleased) {
  TempDir dir;
  std::vector<std::string> chosen;
  {
    OutputReservation first(dir.path(), "a.pdf", false, "/in/a.txt");
    OutputReservation second(dir.path(), "a.pdf", false, "/in/a.docx");
    chosen = {first.final_path(), second.final_path()};
  }
  EXPECT_EQ(chosen, (std::vector<std::string>{dir / "a.pdf", dir / "a_1.pdf"}));
  EXPECT_TRUE(dir.files().empty()) << "an uncommitted reservation leaves nothing behind";
}

TEST(OutputReservationTest, UnfinishedOutputsCanBeRemovedBeforeExit) {
  TempDir dir;
  OutputReservation running(dir.path(), "a.pdf", false, "/in/a.txt");
  std::ofstream(running.staging_path()) << "partial";
  remove_unfinished_outputs();
  EXPECT_TRUE(dir.files().empty());
  EXPECT_THROW(running.commit(), ConversionError);
  EXPECT_TRUE(dir.files().empty());
}

TEST(OutputReservationTest, CommittedFileHasTheUsualPermissions) {
  TempDir dir;
  OutputReservation r(dir.path(), "a.pdf", false, "/in/a.txt");
  r.commit();
  struct stat st {};
  ::stat(r.final_path().c_str(), &st);
  const mode_t mask = ::umask(022);
  ::umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST(OutputReservationTest, AFolderThatCannotTakeFilesFails) {
  TempDir dir;
  const std::string file = dir.write("not-a-folder", "x");
  EXPECT_THROW(OutputReservation(file, "a.pdf", false, "/in/a.txt"), ConversionError);
  EXPECT_THROW(OutputReservation(dir / "missing", "a.pdf", false, "/in/a.txt"), ConversionError);
}

}  // namespace
}  // namespace talvorin
