/*
 * Covers how an output gets its name and reaches its folder. An OutputReservation picks and holds
 * a free name, offers a staging path to write to, and moves the finished file into place at
 * commit; dropped without a commit, it leaves nothing. An OutputClaim lets someone else withdraw
 * that work, and a RunOutputs shared by several claims remembers what one run has written. The
 * tests work on real temporary folders and check both the chosen names and the files left behind,
 * with two or more reservations alive at once where names must not collide.
 */
#include "converter/output_naming.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "converter/conversion_error.h"
#include "support/test_support.h"

namespace talvorin {
namespace {

using test::TempDir;
namespace fs = std::filesystem;

// A fixed moment in local time, with every field at two digits so that a wrong order shows. tm
// counts years from 1900 and months from 0; an isdst of -1 leaves it to mktime to decide on summer
// time, which could otherwise shift the hour.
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
  // The ending is compared with case, so .PDF still gets .pdf added. An unknown placeholder stays
  // as written, and a repeated one is filled each time.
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
  // Neither name exists on disk here: r3 is numbered only because r2 is still alive and holds the
  // plain name. The number goes before the last extension, after the dots of the stem.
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
  // The caller writes to the staging path, never to final_path; the old output stays readable
  // until commit.
  std::ofstream(r.staging_path()) << "new";
  EXPECT_EQ(test::read_file(dir / "a.pdf"), "old");  // untouched until the new file is whole
  r.commit();
  EXPECT_EQ(test::read_file(dir / "a.pdf"), "new");
  struct stat st {};
  ::stat((dir / "a.pdf").c_str(), &st);
  // A different inode shows that a new file took the name, and that the old one was not opened and
  // rewritten.
  EXPECT_NE(st.st_ino, before.st_ino);
  EXPECT_EQ(dir.files(), std::vector<std::string>{"a.pdf"});
}

TEST(OutputReservationTest, NeverChoosesTheInputItself) {
  TempDir dir;
  const std::string input = dir.write("scan.pdf", "original");
  dir.write("scan_1.pdf", "earlier output");
  // Overwriting is on, yet the input's own path is passed over. The next name, scan_1.pdf, already
  // exists and may be replaced, so the number does not go on to 2.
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
    // Copied out before the scope ends, since both reservations are destroyed there.
    chosen = {first.final_path(), second.final_path()};
  }
  EXPECT_EQ(chosen, (std::vector<std::string>{dir / "a.pdf", dir / "a_1.pdf"}));
  EXPECT_TRUE(dir.files().empty()) << "an uncommitted reservation leaves nothing behind";
}

// The name is held in this process only: a file another program puts there before the
// commit stays, and the output takes the next free name.
TEST(OutputReservationTest, ANameTakenFromOutsideBeforeTheCommitIsLeftAlone) {
  TempDir dir;
  OutputReservation r(dir.path(), "a.pdf", false, "/in/a.txt");
  EXPECT_EQ(r.final_path(), dir / "a.pdf");
  EXPECT_EQ(dir.files().size(), 1u) << "only the staging file, no placeholder";
  dir.write("a.pdf", "someone else's");
  std::ofstream(r.staging_path()) << "ours";
  r.commit();
  // final_path can change during commit, so the path to report must be read afterwards.
  EXPECT_EQ(r.final_path(), dir / "a_1.pdf");
  EXPECT_EQ(test::read_file(dir / "a.pdf"), "someone else's");
  EXPECT_EQ(test::read_file(dir / "a_1.pdf"), "ours");
}

TEST(OutputReservationTest, UnfinishedOutputsCanBeRemovedBeforeExit) {
  TempDir dir;
  OutputReservation running(dir.path(), "a.pdf", false, "/in/a.txt");
  std::ofstream(running.staging_path()) << "partial";
  remove_unfinished_outputs();
  EXPECT_TRUE(dir.files().empty());
  // Once its staging file has been removed from outside, the reservation can no longer commit and
  // must say so instead of passing for a success.
  EXPECT_THROW(running.commit(), ConversionError);
  EXPECT_TRUE(dir.files().empty());
}

// A conversion that reaches its output while the process ends (here: as the exit
// handlers run) must leave no staging file behind.
std::string late_folder;
// Exit handlers take no arguments, which is why the folder is passed through a global. The
// exception is caught here because one that leaves a handler ends the process through
// std::terminate.
void reserve_late() {
  try {
    // Not deleted on purpose: a destructor would remove the staging file and hide that one had
    // been made.
    new OutputReservation(late_folder, "late.pdf", false, "/in/late.txt");  // never finished
  } catch (const ConversionError&) {
  }
}

TEST(OutputReservationTest, NothingIsStagedOnceTheProcessEnds) {
  TempDir dir;
  late_folder = dir.path();
  // The statement runs in a child process, so ending it leaves the test alive to look into the
  // folder. The exit code 7 must come through unchanged.
  EXPECT_EXIT(
      {
        std::at_quick_exit(reserve_late);
        end_process_now(7);
      },
      testing::ExitedWithCode(7), "");
  EXPECT_TRUE(dir.files().empty()) << testing::PrintToString(dir.files());
}

TEST(OutputReservationTest, CommittedFileHasTheUsualPermissions) {
  TempDir dir;
  OutputReservation r(dir.path(), "a.pdf", false, "/in/a.txt");
  // Nothing was written to the staging path, and the commit still yields a file.
  r.commit();
  struct stat st {};
  ::stat(r.final_path().c_str(), &st);
  // umask can be read only by setting it, so the old value is put back at once. With a mask of 022
  // the file must have mode 0644; a temporary file left at 0600 would fail.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST(OutputReservationTest, AFolderThatCannotTakeFilesFails) {
  TempDir dir;
  const std::string file = dir.write("not-a-folder", "x");
  // A plain file in place of the folder and a folder that does not exist both fail in the
  // constructor; the missing folder is not created.
  EXPECT_THROW(OutputReservation(file, "a.pdf", false, "/in/a.txt"), ConversionError);
  EXPECT_THROW(OutputReservation(dir / "missing", "a.pdf", false, "/in/a.txt"), ConversionError);
}

// Outputs stay inside the output folder: what each naming setting takes.
TEST(UnsafeOutputSettingTest, FileNamesAreNeverPathsAndTheSubfolderStaysInside) {
  const std::string pattern_path = "Filename pattern must be a file name, not a path: ";
  const std::string combined_path = "Combined file name must be a file name, not a path: ";
  const std::string subfolder = "Subfolder name must be a relative folder inside the output folder: ";
  struct Case {
    std::string value, pattern, combined, subfolder;  // the reason for each key; empty: allowed
  };
  // Only whole path parts of "." or ".." are refused, so "..." and "..hidden" pass. "pdf/.." is
  // refused as a subfolder although it leads back to the output folder. The value with a NUL is
  // built with its length, 3, because a plain literal would end at the NUL; the message shows that
  // byte as \0. An empty setting is allowed here, while an empty final file name is refused by the
  // reservation below.
  const std::vector<Case> cases = {
      {"../x", pattern_path + "'../x'", combined_path + "'../x'", subfolder + "'../x'"},
      {"a/b", pattern_path + "'a/b'", combined_path + "'a/b'", ""},
      {"/etc/x", pattern_path + "'/etc/x'", combined_path + "'/etc/x'", subfolder + "'/etc/x'"},
      {"..", "Filename pattern must be a file name, not '..'", "Combined file name must be a file name, not '..'",
       subfolder + "'..'"},
      {".", "Filename pattern must be a file name, not '.'", "Combined file name must be a file name, not '.'",
       subfolder + "'.'"},
      {"pdf/2026", pattern_path + "'pdf/2026'", combined_path + "'pdf/2026'", ""},
      {"pdf/2026/../../..", pattern_path + "'pdf/2026/../../..'", combined_path + "'pdf/2026/../../..'",
       subfolder + "'pdf/2026/../../..'"},
      {"pdf/..", pattern_path + "'pdf/..'", combined_path + "'pdf/..'", subfolder + "'pdf/..'"},
      {std::string("a\0b", 3), pattern_path + "'a\\0b'", combined_path + "'a\\0b'", subfolder + "'a\\0b'"},
      {"My Scans {original_name} – Grüße 日本.pdf", "", "", ""},
      {"...", "", "", ""},
      {"..hidden", "", "", ""},
      {"", "", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(unsafe_output_setting("filename_pattern", c.value), c.pattern) << c.value;
    EXPECT_EQ(unsafe_output_setting("combined_file", c.value), c.combined) << c.value;
    EXPECT_EQ(unsafe_output_setting("subfolder_name", c.value), c.subfolder) << c.value;
    EXPECT_EQ(unsafe_output_setting("quality", c.value), "") << "other keys are not names";
  }
}

TEST(OutputReservationTest, ANameThatIsNotAFileNameIsRefusedBeforeAnythingIsMade) {
  TempDir root;
  const std::string out = root / "out";
  fs::create_directories(out + "/sub");
  for (const std::string name : {"../x.pdf", "sub/x.pdf", "/tmp/x.pdf", ".", "..", ""}) {
    try {
      OutputReservation r(out, name, true, "/in/x.txt");
      ADD_FAILURE() << name << " was taken as " << r.final_path();
    } catch (const ConversionError& e) {
      // The constructor fails with the very text of unsafe_output_file_name, so both give the user
      // the same reason.
      EXPECT_EQ(std::string(e.what()), unsafe_output_file_name(name)) << name;
      EXPECT_NE(std::string(e.what()), "") << name;
    }
  }
  EXPECT_EQ(root.files(), std::vector<std::string>{"out"});
  EXPECT_TRUE(fs::is_empty(out + "/sub"));
}

TEST(OutputReservationTest, AnyNameTheFileSystemTakesCanBeStaged) {
  TempDir dir;
  const std::string longest = std::string(251, 'n') + ".pdf";  // 255 bytes
  OutputReservation r(dir.path(), longest, false, "/in/a.txt");
  EXPECT_EQ(r.final_path(), dir / longest);
  // The staging name must not grow with the final one: at 255 bytes the final name already fills
  // the limit, and any suffix added to it would be refused.
  EXPECT_LE(fs::path(r.staging_path()).filename().string().size() + 4, 32u) << "room for the stamp's .tmp too";
  std::ofstream(r.staging_path()) << "pdf";
  r.commit();
  EXPECT_EQ(test::read_file(dir / longest), "pdf");
}

TEST(OutputReservationTest, ANameTooLongForTheFileSystemFailsClearly) {
  TempDir dir;
  // 252 + 4 = 256 bytes, one over the limit. The name is refused before a staging file is made.
  const std::string name = std::string(252, 'n') + ".pdf";
  try {
    OutputReservation r(dir.path(), name, false, "/in/a.txt");
    ADD_FAILURE() << "a name of 256 bytes was taken";
  } catch (const ConversionError& e) {
    EXPECT_EQ(std::string(e.what()), "Output file name is too long (256 bytes, at most 255): '" + name + "'");
  }
  EXPECT_TRUE(dir.files().empty());
}

TEST(OutputReservationTest, ANumberedNameOfTheLongestNameIsCutShortBetweenCharacters) {
  TempDir dir;
  std::string umlauts;
  for (int i = 0; i < 125; ++i) umlauts += "ü";
  // 125 letters of 2 bytes plus 5 bytes. The ending "_1.pdf" takes 6, leaving 249 for the stem,
  // which would split the last letter; the cut goes back to 248 bytes, or 124 whole letters, and
  // the name has 254.
  const std::string longest = umlauts + "n.pdf";  // 255 bytes
  dir.write(longest, "x");
  OutputReservation r(dir.path(), longest, false, "/in/a.txt");
  EXPECT_EQ(r.final_path(), dir / (umlauts.substr(0, 248) + "_1.pdf"));
}

TEST(OutputClaimTest, AWithdrawnConversionCommitsNothingAndFreesItsNameAtOnce) {
  TempDir dir;
  {
    // Declared before the reservation that points to it, so it is destroyed after it.
    OutputClaim claim;
    OutputReservation abandoned(dir.path(), "a.pdf", false, "/in/a.txt", &claim);
    std::ofstream(abandoned.staging_path()) << "late";
    // The empty result means that nothing had been committed.
    EXPECT_EQ(claim.withdraw(), std::nullopt);
    EXPECT_TRUE(dir.files().empty()) << "placeholder and staging file go with the claim";

    OutputReservation next(dir.path(), "a.pdf", false, "/in/b.txt");
    EXPECT_EQ(next.final_path(), dir / "a.pdf") << "the name is free again";
    // Opening the stream creates the removed staging file again. The listing after this scope
    // shows that this late file is cleaned away as well.
    std::ofstream(abandoned.staging_path()) << "written after all";  // the converter writes on
    EXPECT_THROW(abandoned.commit(), ConversionError);
    std::ofstream(next.staging_path()) << "next";
    next.commit();
  }
  EXPECT_EQ(dir.files(), std::vector<std::string>{"a.pdf"});
  EXPECT_EQ(test::read_file(dir / "a.pdf"), "next");

  OutputClaim gone;
  // A claim withdrawn before the reservation exists makes the constructor itself fail.
  gone.withdraw();
  EXPECT_THROW(OutputReservation(dir.path(), "b.pdf", false, "/in/b.txt", &gone), ConversionError);
  EXPECT_EQ(dir.files(), std::vector<std::string>{"a.pdf"}) << "nor was b.pdf held";
}

TEST(OutputClaimTest, WithdrawingACommittedConversionTellsWhatItWrote) {
  TempDir dir;
  OutputClaim claim;
  {
    OutputReservation r(dir.path(), "a.pdf", false, "/in/a.txt", &claim);
    r.commit();
  }
  // After a commit it is too late to undo: the path is returned and the file stays.
  EXPECT_EQ(claim.withdraw(), dir / "a.pdf");
  EXPECT_EQ(dir.files(), std::vector<std::string>{"a.pdf"});
}

TEST(RunOutputsTest, ARunNeverReplacesItsOwnOutputsButReplacesEarlierOnes) {
  TempDir dir;
  dir.write("a.pdf", "earlier run");
  // Each call completes and drops its reservation, so the name is no longer held when the next
  // call starts. What makes the second output a_1.pdf is the record in the shared run.
  auto commit = [&](const std::shared_ptr<RunOutputs>& run, const std::string& content) {
    OutputClaim claim(run);
    OutputReservation r(dir.path(), "a.pdf", true, "/in/a." + content, &claim);
    std::ofstream(r.staging_path()) << content;
    r.commit();
    return fs::path(r.final_path()).filename().string();
  };
  auto run = std::make_shared<RunOutputs>();
  EXPECT_EQ(commit(run, "txt"), "a.pdf");
  EXPECT_EQ(commit(run, "md"), "a_1.pdf");
  EXPECT_EQ(test::read_file(dir / "a.pdf"), "txt");
  // The path is recognised in another spelling, with a "/./" in it.
  EXPECT_TRUE(run->wrote(dir.path() + "/./a_1.pdf"));

  auto next_run = std::make_shared<RunOutputs>();
  EXPECT_EQ(commit(next_run, "rtf"), "a.pdf");
  // a_1.pdf is left from the earlier run and is replaced; only this run's a.pdf is spared.
  EXPECT_EQ(commit(next_run, "html"), "a_1.pdf");
  EXPECT_EQ(test::read_file(dir / "a.pdf"), "rtf");
  EXPECT_EQ(test::read_file(dir / "a_1.pdf"), "html");
}

TEST(OutputReservationTest, OverwritingConversionsUnderWayNeverShareAName) {
  TempDir dir;
  dir.write("a.pdf", "old");
  OutputReservation first(dir.path(), "a.pdf", true, "/in/a.txt");
  // Overwriting permits replacing what is on disk, not a name that a live reservation holds. If
  // both took a.pdf, the later commit would wipe out the earlier one.
  OutputReservation second(dir.path(), "a.pdf", true, "/in/a.md");
  EXPECT_EQ(first.final_path(), dir / "a.pdf");
  EXPECT_EQ(second.final_path(), dir / "a_1.pdf");
}

}  // namespace
}  // namespace talvorin
