#include "filelist/folder_walk.h"

#include <dirent.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "converter/file_names.h"
#include "support/test_support.h"

namespace talvorin::filelist {
namespace {

using test::TempDir;
using Paths = std::vector<std::string>;
namespace fs = std::filesystem;

const std::set<std::string> kSupported = {".pdf", ".jpg", ".txt", ".docx"};

struct Report {
  int progress;
  std::size_t dirs, total, files;
  std::string place;
  bool operator==(const Report&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Report& r) {
  return os << "(" << r.progress << ", " << r.dirs << ", " << r.total << ", " << r.files << ", " << r.place << ")";
}

struct Walked {
  std::optional<Paths> found;
  std::vector<Report> reports;
};

Walked walk(const std::string& folder, const std::atomic<bool>* cancelled = nullptr) {
  Walked w;
  w.found = add_folder_files(
      folder, kSupported,
      [&](int p, std::size_t d, std::size_t t, std::size_t f, const std::string& place) {
        w.reports.push_back({p, d, t, f, place});
      },
      cancelled);
  return w;
}

// The names of a folder in the order the file system lists them.
Paths listed(const std::string& folder) {
  Paths names;
  DIR* dir = ::opendir(folder.c_str());
  while (const dirent* e = ::readdir(dir))
    if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
  ::closedir(dir);
  return names;
}

// Every folder before the folders inside it, each subfolder's whole tree before the
// next subfolder, files and subfolders in the file system's own order: the walk again,
// written the plain recursive way.
void expected_walk(const std::string& folder, Paths& files) {
  Paths folders;
  for (const std::string& name : listed(folder)) {
    const std::string path = folder + "/" + name;
    if (fs::is_directory(fs::symlink_status(path)))
      folders.push_back(path);
    else if (!fs::is_directory(path) && kSupported.count(file_extension(name)))
      files.push_back(path);
  }
  for (const std::string& sub : folders) expected_walk(sub, files);
}

TEST(FolderWalkTest, WalksDepthFirstInListingOrderWithSupportedNamesOnly) {
  TempDir dir;
  const std::string root = dir / "Tree";
  for (const char* name : {"a.pdf", "b.gz", "PHOTO.JPG", ".pdf", "noext", "x/1.txt", "x/y/2.docx", "x/y/z/3.pdf",
                           "w/4.pdf", "w/5.pdf.bak", "v w/ä ö.txt", "v w/.hidden/6.txt"})
    dir.write(std::string("Tree/") + name, "x");
  fs::create_directories(root + "/empty");
  fs::create_directories(dir / "elsewhere");
  dir.write("elsewhere/outside.pdf", "x");
  fs::create_directory_symlink(dir / "elsewhere", root + "/link");
  fs::create_symlink(root + "/a.pdf", root + "/alias.pdf");
  fs::create_symlink(root + "/gone", root + "/broken.pdf");

  Paths expected;
  expected_walk(root, expected);
  const Walked w = walk(root);
  ASSERT_TRUE(w.found);
  EXPECT_EQ(*w.found, expected);
  // Links to files count as files (a broken one too: only names are looked at);
  // the link to a folder is listed, never entered.
  EXPECT_EQ(w.found->size(), 10u);
  for (const std::string& path : *w.found) EXPECT_EQ(path.find("outside"), std::string::npos);
  EXPECT_EQ(w.reports.back(), (Report{100, 8, 8, 10, "Complete"})) << "the hidden folder is walked too";
}

TEST(FolderWalkTest, PlaceTextsNameTheChosenFolderAndPathsBelowIt) {
  TempDir dir;
  dir.write("Chosen/sub/deeper/a.gz", "x");
  Walked w = walk(dir / "Chosen");
  // Nothing found: zero files is a multiple of 50, so every folder is reported.
  EXPECT_EQ(w.reports, (std::vector<Report>{{0, 1, 0, 0, "Chosen"},
                                            {1, 2, 0, 0, "sub"},
                                            {1, 3, 0, 0, "sub/deeper"},
                                            {100, 3, 3, 0, "Complete"}}));
  EXPECT_EQ(w.found, Paths{});

  // Once a file is found, a folder is reported only as the fifth or with 50 files.
  dir.write("Chosen/sub/a.txt", "x");
  w = walk(dir / "Chosen");
  EXPECT_EQ(w.reports, (std::vector<Report>{{0, 1, 0, 0, "Chosen"}, {100, 3, 3, 1, "Complete"}}));
}

// Twelve folders in a row, each holding one: the estimate after the tenth is 10 + 10/2.
// Reports come for every fifth folder, and while the files found are a multiple of 50.
TEST(FolderWalkTest, EstimatesAfterTheTenthFolderAndThinsOutItsReports) {
  TempDir dir;
  std::string path = dir / "t";
  for (int i = 0; i < 12; ++i) path += "/d" + std::to_string(i);
  fs::create_directories(path);
  for (int i = 0; i < 50; ++i) dir.write("t/d0/f" + std::to_string(i) + ".pdf", "x");  // 50 in folder 2
  dir.write("t/d0/d1/d2/g.pdf", "x");

  const Walked w = walk(dir / "t");
  EXPECT_EQ(w.reports, (std::vector<Report>{
                           {0, 1, 0, 0, "t"},
                           {1, 2, 0, 50, "d0"},
                           {1, 3, 0, 50, "d0/d1"},
                           {2, 5, 0, 51, "d0/d1/d2/d3"},
                           {66, 10, 15, 51, "d0/d1/d2/d3/d4/d5/d6/d7/d8"},
                           {100, 13, 13, 51, "Complete"},
                       }));
}

TEST(FolderWalkTest, ProgressFiguresAndStatusTexts) {
  EXPECT_EQ(estimated_folders(0), 10u);
  EXPECT_EQ(estimated_folders(7), 13u);
  EXPECT_EQ(scan_progress(3, 0), 1);
  EXPECT_EQ(scan_progress(9, 0), 4);
  EXPECT_EQ(scan_progress(500, 0), 50);
  EXPECT_EQ(scan_progress(29, 100), 28) << "(29 / 100) * 100 in doubles is 28.999...";
  EXPECT_EQ(scan_progress(37, 17), 99);

  EXPECT_TRUE(scan_status_due(100, 3));
  EXPECT_TRUE(scan_status_due(33, 20));
  EXPECT_TRUE(scan_status_due(35, 21));
  EXPECT_FALSE(scan_status_due(33, 21));

  EXPECT_EQ(scan_status_text(37, 17, 5, "sub"), "Scanning: sub\nDirectories: 37/17 | Files found: 5");
  EXPECT_EQ(scan_status_text(3, 0, 0, "Chosen"), "Scanning: Chosen\nFiles found: 0");
  const std::string fifty(50, 'p'), fifty_one(51, 'p');
  EXPECT_EQ(scan_status_text(1, 0, 0, fifty), "Scanning: " + fifty + "\nFiles found: 0");
  EXPECT_EQ(scan_status_text(1, 0, 0, fifty_one), "Scanning: " + std::string(47, 'p') + "...\nFiles found: 0");
  // Characters, not bytes.
  std::string umlauts;
  for (int i = 0; i < 51; ++i) umlauts += "ä";
  std::string kept;
  for (int i = 0; i < 47; ++i) kept += "ä";
  EXPECT_EQ(scan_status_text(1, 0, 0, umlauts), "Scanning: " + kept + "...\nFiles found: 0");
}

TEST(FolderWalkTest, ACancelledWalkReturnsNothing) {
  TempDir dir;
  dir.write("c/s/a.pdf", "x");
  dir.write("c/t/b.pdf", "x");
  std::atomic<bool> cancelled{false};
  std::optional<Paths> found = add_folder_files(
      dir / "c", kSupported,
      [&](int, std::size_t, std::size_t, std::size_t, const std::string&) { cancelled = true; }, &cancelled);
  EXPECT_FALSE(found);
  EXPECT_TRUE(add_folder_files(dir / "c", kSupported)) << "no callback, no flag: nothing reported, nothing cancels";
}

TEST(FolderWalkTest, AFolderThatCannotBeListedIsSkipped) {
  TempDir dir;
  dir.write("r/a.pdf", "x");
  dir.write("r/closed/b.pdf", "x");
  dir.write("r/open/c.pdf", "x");
  ::chmod(dir.path().c_str(), 0755);
  ::chmod((dir / "r/closed").c_str(), 0);
  // Walked as an ordinary user (a thread of its own, since root reads anything).
  Walked w, chosen_closed;
  std::thread([&] {
    ::setfsuid(65534);
    w = walk(dir / "r");
    chosen_closed = walk(dir / "r/closed");
  }).join();
  ::chmod((dir / "r/closed").c_str(), 0755);
  ASSERT_TRUE(w.found);
  EXPECT_EQ(*w.found, (Paths{dir / "r/a.pdf", dir / "r/open/c.pdf"}));
  EXPECT_EQ(w.reports.back(), (Report{100, 2, 2, 2, "Complete"}));
  ASSERT_TRUE(chosen_closed.found);
  EXPECT_TRUE(chosen_closed.found->empty());
}

TEST(FolderWalkTest, AMissingFolderGivesAnEmptyResult) {
  TempDir dir;
  const Walked w = walk(dir / "missing");
  ASSERT_TRUE(w.found);
  EXPECT_TRUE(w.found->empty());
  EXPECT_EQ(w.reports, (std::vector<Report>{{100, 0, 0, 0, "Complete"}}));
}

}  // namespace
}  // namespace talvorin::filelist
