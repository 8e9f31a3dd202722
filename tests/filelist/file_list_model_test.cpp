/*
 * Drives the file list model through a scripted user interface and checks its records together
 * with every message, question and status text it gives. Most tests fill the list with made-up
 * paths, reset the recorder, make one call and look at what was recorded. Adding paths, folder
 * scans and loading a saved list share the limit of 200 files but differ in what they count and
 * report. The saved list tests work on real files in a temporary folder, because loading drops
 * paths that do not exist.
 */
#include "filelist/file_list_model.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <stdexcept>

#include "converter/messages.h"
#include "support/test_support.h"

namespace talvorin::filelist {
namespace {

// Lower case with the dot, the form that the extension of a path such as "Scan.PNG" is brought to
// before it is looked up.
const std::set<std::string> kSupported = {".pdf", ".jpg", ".jpeg", ".png", ".bmp", ".tiff", ".tif", ".gif",
                                          ".heic", ".txt", ".rtf", ".doc", ".docx", ".html", ".htm", ".mht",
                                          ".md", ".markdown", ".svg", ".csv", ".xlsx", ".xls", ".json", ".xml"};

// Records what the list tells the user and answers its questions from a script.
class RecordingUi : public FileListUi {
 public:
  std::vector<Box> messages, questions;
  // Taken from the front, one for each question. Once they run out the answer is no, so a test
  // that scripts nothing declines whatever it is asked.
  std::deque<bool> answers;
  int rebuilds = 0;
  // Counting starts at 1, so -1 matches no rebuild and nothing throws.
  int failing_rebuild = -1;  // the rebuild (counted from 1) that throws
  std::vector<std::pair<std::string, std::string>> status_bar;

  void show_message(const Box& box) override { messages.push_back(box); }
  bool ask_yes_no(const Box& question) override {
    questions.push_back(question);
    if (answers.empty()) return false;
    bool answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void update_list_display() override {
    // The counter goes up before the throw, so a failing rebuild is counted too and later ones
    // succeed again.
    if (++rebuilds == failing_rebuild) throw std::runtime_error("no room for the row");
  }
  void update_status_bar(const std::string& message, const std::string& count) override {
    status_bar.emplace_back(message, count);
  }
};

// Paths file<first> to file<first + count - 1>: pdf_paths(90, 100) runs from file90 to file189.
// The files need not exist.
std::vector<std::string> pdf_paths(int first, int count) {
  std::vector<std::string> out;
  for (int i = first; i < first + count; ++i) out.push_back("/in/file" + std::to_string(i) + ".pdf");
  return out;
}

std::vector<std::string> paths_of(const std::vector<FileRecord>& records) {
  std::vector<std::string> out;
  for (const FileRecord& record : records) out.push_back(record.path);
  return out;
}

class FileListModelTest : public testing::Test {
 protected:
  // Lists file0 to file<count - 1>, then empties the recorder so that a test sees only what its
  // own calls cause. Assigning to ui keeps the same object, the one the model was built with.
  void fill(int count) {
    model.add_files_to_list(pdf_paths(0, count));
    ui = RecordingUi{};
  }

  // Declared before the model, whose constructor takes it.
  RecordingUi ui;
  FileListModel model{kSupported, ui};
};

const std::string kIntro = "Maximum 200 files can be converted at once for optimal performance.\n\n";

TEST_F(FileListModelTest, ListedPathsCountAgainstTheLimitButAreNotAddedTwice) {
  fill(150);
  // 60 listed, 40 new.
  model.add_files_to_list(pdf_paths(90, 100));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].title, "Maximum File Limit");
  EXPECT_EQ(ui.messages[0].icon, Icon::Warning);
  EXPECT_EQ(ui.messages[0].text, kIntro +
                                     "You have 150 files in list. Only 50 more file(s) can be added.\n\n"
                                     "Only first 50 file(s) will be added.\n\n"
                                     "Please convert in smaller batches for better performance.");
  // The warning compares the 100 chosen paths with the 50 free places. The 60 that are already
  // listed take no place, though, so all 40 new ones go in: 150 + 40 = 190.
  EXPECT_EQ(paths_of(model.file_list), pdf_paths(0, 190));
  // One rebuild for each record added, and none for the paths passed over.
  EXPECT_EQ(ui.rebuilds, 40);
  EXPECT_EQ(ui.status_bar.back(), std::make_pair(std::string("Ready to convert"), std::string("190 files in list")));
}

TEST_F(FileListModelTest, ChosenFilesAreCutToTheFreePlacesBeforeAnyOtherTest) {
  fill(190);
  std::vector<std::string> chosen = pdf_paths(500, 15);
  chosen[1] = "/in/a.exe";
  chosen[4] = "/in/b.zip";
  chosen[8] = "/in/noext";
  // The cut goes by position alone: 15 chosen, 10 places free, so the first 10 are kept, among
  // them the three with unsupported names.
  const std::vector<std::string> kept = model.cut_to_free_places(chosen);
  EXPECT_EQ(kept, std::vector<std::string>(chosen.begin(), chosen.begin() + 10));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_NE(ui.messages[0].text.find("You have 190 files in list. Only 10 more file(s) can be added."),
            std::string::npos);

  model.add_files_to_list(kept);
  // Of the 10 kept, three are refused for their format, so 190 + 7 = 197. The places they took in
  // the cut are not given to later choices.
  EXPECT_EQ(model.file_list.size(), 197u);
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_EQ(ui.messages[1].title, "Unsupported File Format");
}

TEST_F(FileListModelTest, AFullListTakesNothing) {
  fill(200);
  EXPECT_TRUE(model.cut_to_free_places(pdf_paths(500, 1)).empty());
  model.add_files_to_list(pdf_paths(500, 3));
  // One message from the cut and one from the attempt to add, both with the same text.
  ASSERT_EQ(ui.messages.size(), 2u);
  for (const Box& box : ui.messages) {
    EXPECT_EQ(box.title, "Maximum File Limit");
    EXPECT_EQ(box.icon, Icon::Warning);
    EXPECT_EQ(box.text, kIntro +
                            "You already have 200 files in the list.\n\n"
                            "Please remove some files or convert in smaller batches.");
  }
  EXPECT_EQ(model.file_list.size(), 200u);
  // A full list ends the call early: no status text and no rebuild.
  EXPECT_TRUE(ui.status_bar.empty());
  EXPECT_EQ(ui.rebuilds, 0);
}

TEST_F(FileListModelTest, ChoicesThatFitAreKeptWhole) {
  fill(195);
  // Exactly as many as there are free places, 195 + 5 = 200, so the limit itself is still allowed.
  EXPECT_EQ(model.cut_to_free_places(pdf_paths(500, 5)), pdf_paths(500, 5));
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(FileListModelTest, PathsCompareAsExactText) {
  // Paths are not normalised. The spellings with "/./" and "//" lead to the same file and still
  // get their own records; only the repeated "/in/a.pdf" is dropped, without a message.
  model.add_files_to_list({"/in/a.pdf", "/in/A.pdf", "/in/./a.pdf", "/in/a.pdf", "/in//a.pdf"});
  EXPECT_EQ(paths_of(model.file_list),
            (std::vector<std::string>{"/in/a.pdf", "/in/A.pdf", "/in/./a.pdf", "/in//a.pdf"}));
  model.add_files_to_list({"/in/A.pdf"});
  EXPECT_EQ(model.file_list.size(), 4u);
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(FileListModelTest, NewRecordsArePendingAndSelected) {
  test::TempDir dir;
  // 1536 bytes is 1.5 times 1024, so the size has to come from the file on disk. The upper-case
  // extension checks that the type ignores case while the name keeps it.
  const std::string path = dir.write("Scan.PNG", std::string(1536, 'x'));
  model.add_files_to_list({path, "/gone/Report.PDF"});
  ASSERT_EQ(model.file_list.size(), 2u);
  const FileRecord& png = model.file_list[0];
  EXPECT_EQ(png.path, path);
  EXPECT_EQ(png.name, "Scan.PNG");
  EXPECT_EQ(png.type, "PNG Image");
  EXPECT_EQ(png.size, "1.5 KB");
  EXPECT_TRUE(png.selected);
  EXPECT_EQ(png.status, "Pending");
  EXPECT_EQ(model.file_list[1].type, "Portable Document Format");
  // A file that cannot be found is listed all the same, with a size that says so.
  EXPECT_EQ(model.file_list[1].size, "Unknown");
}

TEST_F(FileListModelTest, UnsupportedFilesAreNamedFiveAtMost) {
  // Six of the seven are unsupported: five are named and the sixth, f.tar.gz, is only counted.
  // Extensions are shown in lower case, and a name without one, with a bare dot at its end or with
  // only a leading dot is shown as "(.)".
  model.add_files_to_list({"/in/a.exe", "/in/ok.pdf", "/in/b.ZIP", "/in/noext", "/in/name.", "/in/.hidden",
                           "/in/f.tar.gz"});
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].title, "Unsupported File Format");
  EXPECT_EQ(ui.messages[0].icon, Icon::Information);
  EXPECT_EQ(ui.messages[0].text,
            "The following file format(s) are not supported:\n\n"
            "• a.exe (.exe)\n• b.ZIP (.zip)\n• noext (.)\n• name. (.)\n• .hidden (.)"
            "\n\n... and 1 more unsupported file(s)."
            "\n\nSupported formats: " +
                std::string(messages::kSupportedFormatsText));
  // The supported path in the middle of the rejected ones is still added.
  EXPECT_EQ(paths_of(model.file_list), std::vector<std::string>{"/in/ok.pdf"});
}

TEST_F(FileListModelTest, FailureToShowARecordIsReportedAndTheRestStillAdded) {
  // The second rebuild belongs to file1.pdf, the second record added.
  ui.failing_rebuild = 2;
  model.add_files_to_list(pdf_paths(0, 3));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].title, "Error");
  EXPECT_EQ(ui.messages[0].icon, Icon::Error);
  EXPECT_EQ(ui.messages[0].text, "Error adding file /in/file1.pdf: no room for the row");
  // The record is in the list before the display is rebuilt, so file1.pdf stays although its row
  // could not be shown, and file2.pdf follows.
  EXPECT_EQ(model.file_list.size(), 3u);
  EXPECT_EQ(ui.status_bar.back().second, "3 files in list");
}

TEST_F(FileListModelTest, OneRecordReadsOneFilesInList) {
  model.add_files_to_list({"/in/a.pdf"});
  EXPECT_EQ(ui.status_bar, (std::vector<std::pair<std::string, std::string>>{{"Ready to convert", "1 files in list"}}));
}

TEST(SizeTextTest, OneDecimalInTheLargestUnitBelow1024) {
  // The unit is chosen before rounding. 1048575 bytes is just under 1024 KB, so it stays in KB and
  // rounds up to "1024.0 KB". TB is the last unit, so 2^50 bytes reads "1024.0 TB".
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "0.0 B"},
      {1023, "1023.0 B"},
      {1024, "1.0 KB"},
      {1536, "1.5 KB"},
      {1048575, "1024.0 KB"},
      {1048576, "1.0 MB"},
      {5ull << 30, "5.0 GB"},
      {3ull << 40, "3.0 TB"},
      {1ull << 50, "1024.0 TB"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(FileListModel::size_text(bytes), text) << bytes;
}

TEST_F(FileListModelTest, RemovingNothingSelectedSaysSo) {
  fill(2);
  // New records start selected, so both have to be unchecked first.
  model.set_selected(0, false);
  model.set_selected(1, false);
  model.remove_selected();
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].title, "No Selection");
  EXPECT_EQ(ui.messages[0].icon, Icon::Information);
  EXPECT_EQ(ui.messages[0].text, "No files are selected. Please select files to remove.");
  EXPECT_TRUE(ui.questions.empty());
}

TEST_F(FileListModelTest, RemovingEveryRecordAsksTwice) {
  fill(2);
  // The first yes answers the warning that everything is selected, the second the ordinary
  // question that names the files.
  ui.answers = {true, true};
  model.remove_selected();
  ASSERT_EQ(ui.questions.size(), 2u);
  EXPECT_EQ(ui.questions[0].title, "Remove All Files?");
  EXPECT_EQ(ui.questions[0].icon, Icon::Warning);
  EXPECT_EQ(ui.questions[0].text,
            "All 2 files are selected. This will remove all files from the list.\n\n"
            "If you only want to remove some files, please:\n"
            "1. Click on files you want to KEEP to deselect them\n"
            "2. Then click 'Remove selected' again\n\n"
            "Do you want to remove all files?");
  EXPECT_EQ(ui.questions[1].title, "Remove Selected Files");
  EXPECT_EQ(ui.questions[1].icon, Icon::Question);
  EXPECT_EQ(ui.questions[1].text, "Remove 2 selected file(s) from the list?\n\n• file0.pdf\n• file1.pdf");
  EXPECT_TRUE(model.file_list.empty());
  EXPECT_EQ(ui.status_bar.back().second, "0 files in list");
}

TEST_F(FileListModelTest, AnyAnswerButYesKeepsTheList) {
  // The first script refuses the warning; the second accepts it and refuses the question after it.
  for (std::deque<bool> answers : {std::deque<bool>{false}, std::deque<bool>{true, false}}) {
    fill(2);
    ui.answers = answers;
    model.remove_selected();
    // A no to the warning ends the removal, so the second question is not asked.
    EXPECT_EQ(ui.questions.size(), answers.size() == 1 ? 1u : 2u);
    EXPECT_EQ(model.file_list.size(), 2u);
    EXPECT_TRUE(ui.status_bar.empty());
    // The next round should fill an empty list. clear_list would ask a question here and use up an
    // answer.
    model.file_list.clear();
  }
}

TEST_F(FileListModelTest, ASingleCheckedRecordIsRemovedAfterOneQuestion) {
  // All records are selected here as well, but with a list of one the extra warning is left out.
  fill(1);
  ui.answers = {true};
  model.remove_selected();
  ASSERT_EQ(ui.questions.size(), 1u);
  EXPECT_EQ(ui.questions[0].title, "Remove Selected Files");
  EXPECT_TRUE(model.file_list.empty());
}

TEST_F(FileListModelTest, RemovalNamesFiveAndCountsTheRest) {
  // Nine less the two unchecked leaves seven: the first five in list order are named (1, 2, 3, 4
  // and 6), and 7 and 8 make up the "2 more".
  fill(9);
  model.set_selected(0, false);
  model.set_selected(5, false);
  ui.answers = {true};
  model.remove_selected();
  ASSERT_EQ(ui.questions.size(), 1u);
  EXPECT_EQ(ui.questions[0].text,
            "Remove 7 selected file(s) from the list?\n\n"
            "• file1.pdf\n• file2.pdf\n• file3.pdf\n• file4.pdf\n• file6.pdf\n... and 2 more file(s).");
  EXPECT_EQ(paths_of(model.file_list), (std::vector<std::string>{"/in/file0.pdf", "/in/file5.pdf"}));
  EXPECT_EQ(ui.status_bar.back().second, "2 files in list");
}

TEST_F(FileListModelTest, ClearingAsksFirstAndAnEmptyListSaysNothing) {
  // With nothing in the list there is no question to answer and no message.
  model.clear_list();
  EXPECT_TRUE(ui.questions.empty());
  EXPECT_TRUE(ui.messages.empty());

  fill(3);
  model.clear_list();
  ASSERT_EQ(ui.questions.size(), 1u);
  EXPECT_EQ(ui.questions[0].title, "Clear List");
  EXPECT_EQ(ui.questions[0].icon, Icon::Question);
  EXPECT_EQ(ui.questions[0].text, "Are you sure you want to clear all files from the list?");
  // No answer was scripted, which counts as no, so the list stays whole.
  EXPECT_EQ(model.file_list.size(), 3u);

  ui.answers = {true};
  model.clear_list();
  EXPECT_TRUE(model.file_list.empty());
  EXPECT_EQ(ui.status_bar.back(), std::make_pair(std::string("Ready to convert"), std::string("0 files in list")));
}

TEST_F(FileListModelTest, StatusGoesToTheFirstRecordOfThePath) {
  fill(3);
  model.update_file_status("/in/file1.pdf", "✓ Completed");
  EXPECT_EQ(model.file_list[1].status, "✓ Completed");
  EXPECT_EQ(ui.rebuilds, 1);

  model.update_file_status("/in/removed.pdf", "✗ Error");
  for (const FileRecord& record : model.file_list) EXPECT_NE(record.status, "✗ Error");
  // The display is rebuilt even when no record has the path. A file removed during a conversion
  // can thus report its status without any other record changing.
  EXPECT_EQ(ui.rebuilds, 2);
}

TEST_F(FileListModelTest, CheckBoxesDecideTheSelectionInListOrder) {
  fill(4);
  model.set_selected(1, false);
  model.set_selected(4, false);  // past the end: ignored
  // Index 1 was unchecked and index 4 had no effect, so three of the four remain, in list order.
  EXPECT_EQ(paths_of(model.get_selected_files()),
            (std::vector<std::string>{"/in/file0.pdf", "/in/file2.pdf", "/in/file3.pdf"}));
  model.toggle_selected(1);
  model.toggle_selected(0);
  EXPECT_EQ(paths_of(model.get_selected_files()),
            (std::vector<std::string>{"/in/file1.pdf", "/in/file2.pdf", "/in/file3.pdf"}));
  // Both rebuilds come from the two toggles; set_selected does not rebuild the display.
  EXPECT_EQ(ui.rebuilds, 2);
}

}  // namespace
}  // namespace talvorin::filelist

namespace talvorin::filelist {
namespace {

// What a folder scan found goes in cut to the free places, with the folder's own texts.
TEST_F(FileListModelTest, AFolderScanFillsTheFreePlacesInWalkOrder) {
  // 250 found for 200 places: the first 200 go in and the other 50 are left out. The text gives
  // the number found, which the message for chosen files does not have.
  model.add_found_files(pdf_paths(0, 250));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].title, "Maximum File Limit");
  EXPECT_EQ(ui.messages[0].icon, Icon::Warning);
  EXPECT_EQ(ui.messages[0].text, kIntro +
                                     "You have 0 files in list. Found 250 files in folder.\n"
                                     "Only 200 more file(s) can be added.\n\n"
                                     "Only first 200 file(s) will be added.\n\n"
                                     "Please convert in smaller batches for better performance.");
  EXPECT_EQ(paths_of(model.file_list), pdf_paths(0, 200));

  ui = RecordingUi{};
  model.add_found_files(pdf_paths(300, 3));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, kIntro +
                                     "You already have 200 files in the list.\n\n"
                                     "Found 3 files in folder.\n\n"
                                     "Please remove some files or convert in smaller batches.");
  // A full list has its own text, which still tells how many files the folder held.
  EXPECT_EQ(model.file_list.size(), 200u);
}

TEST_F(FileListModelTest, PathsAlreadyListedCountInTheFolderLimit) {
  fill(150);
  // 50 listed and 10 new: over the limit, so only the first 50 (all listed) go in.
  model.add_found_files(pdf_paths(100, 60));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_NE(ui.messages[0].text.find("You have 150 files in list. Found 60 files in folder.\nOnly 50 more"),
            std::string::npos);
  // Here the cut comes before the paths already listed are dropped. Of file100 to file159 only the
  // first 50, up to file149, are considered, so file150 to file159 are lost although places are
  // free. add_files_to_list would have taken them.
  EXPECT_EQ(model.file_list.size(), 150u);

  ui = RecordingUi{};
  // An empty result is reported before the limit plays any part.
  model.add_found_files({});
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].title, "No Files Found");
  EXPECT_EQ(ui.messages[0].text, "No supported files found in the selected folder.");
  EXPECT_EQ(ui.messages[0].icon, Icon::Information);
}

// Adds a temporary folder for list files and the files they name, and joins each message to
// "title: text" so that one comparison covers both.
class SavedListTest : public FileListModelTest {
 protected:
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const Box& box : ui.messages) out.push_back(box.title + ": " + box.text);
    return out;
  }
  test::TempDir dir;
};

TEST_F(SavedListTest, SavesEveryPathAndLoadsThemBackInOrder) {
  // Names with blanks, non-ASCII letters and a leading dash must come through saving and loading
  // unchanged.
  const std::vector<std::string> paths = {dir.write("b.pdf", "x"), dir.write("ä ö/a b.txt", "x"),
                                          dir.write("-dash.md", "x")};
  model.add_files_to_list(paths);
  // An unchecked record is saved like the others. The check mark itself is not stored, so after
  // loading all records are selected again.
  model.set_selected(1, false);
  model.save_list(dir / "list.flist");
  EXPECT_EQ(texts(), std::vector<std::string>{"Success: File list saved successfully!"});
  // The format is one path to a line, each ended by "\n", with nothing else in the file.
  EXPECT_EQ(test::read_file(dir / "list.flist"), paths[0] + "\n" + paths[1] + "\n" + paths[2] + "\n");

  ui = RecordingUi{};
  // clear_list asks before it empties a list that holds records, so it needs a yes.
  ui.answers = {true};
  model.clear_list();
  ui.messages.clear();
  model.load_list(dir / "list.flist");
  EXPECT_EQ(texts(), std::vector<std::string>{"Success: Loaded 3 file(s) from list."});
  EXPECT_EQ(paths_of(model.file_list), paths);
  for (const FileRecord& record : model.file_list) {
    EXPECT_TRUE(record.selected);
    EXPECT_EQ(record.status, "Pending");
  }
  // Again: nothing new, the same count reported.
  model.load_list(dir / "list.flist");
  // The count is of the usable paths in the file, not of the records added, which are none this
  // time.
  EXPECT_EQ(texts().back(), "Success: Loaded 3 file(s) from list.");
  EXPECT_EQ(model.file_list.size(), 3u);
}

TEST_F(SavedListTest, AnyLineEndServesAndMissingPathsAndJunkAreDroppedSilently) {
  const std::string a = dir.write("a.pdf", "x"), b = dir.write("b.pdf", "x"), c = dir.write("c.pdf", "x");
  // The texts end their lines with "\n", with "\r\n" but none after the last path, with "\r"
  // alone, and with a mix. The mixed one also has blanks around a path, empty lines, a missing
  // file and a line that is no path; all four must give the same three records.
  for (const std::string& text : {a + "\n" + b + "\n" + c + "\n", a + "\r\n" + b + "\r\n" + c,
                                  a + "\r" + b + "\r" + c + "\r",
                                  "\n  " + a + " \t\n/gone/x.pdf\n\n" + b + "\r\n\x01junk\n" + c + "\n   \n"}) {
    // A fresh recorder for each round brings a new yes for clear_list, so every text is loaded
    // into an empty list.
    ui = RecordingUi{};
    ui.answers = {true};
    model.clear_list();
    ui.messages.clear();
    model.load_list(dir.write("list.flist", text));
    EXPECT_EQ(paths_of(model.file_list), (std::vector<std::string>{a, b, c})) << text;
    EXPECT_EQ(texts(), std::vector<std::string>{"Success: Loaded 3 file(s) from list."}) << text;
  }
}

TEST_F(SavedListTest, AByteOrderMarkStaysPartOfTheFirstPath) {
  const std::string a = dir.write("a.pdf", "x"), b = dir.write("b.pdf", "x");
  model.load_list(dir.write("list.flist", "\xEF\xBB\xBF" + a + "\n" + b + "\n"));
  // The three bytes make the first path one that does not exist, so it is dropped like any missing
  // file and only the second is loaded.
  EXPECT_EQ(paths_of(model.file_list), std::vector<std::string>{b});
  EXPECT_EQ(texts().back(), "Success: Loaded 1 file(s) from list.");
}

TEST_F(SavedListTest, AListedFolderIsReportedAsUnsupported) {
  std::filesystem::create_directories(dir / "photos");
  // The folder exists, so its line passes the test for missing paths and counts as loaded. It is
  // refused only on adding, because its name has no extension.
  model.load_list(dir.write("list.flist", dir / "photos\n"));
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_EQ(ui.messages[0].title, "Unsupported File Format");
  EXPECT_NE(ui.messages[0].text.find("photos (.)"), std::string::npos) << ui.messages[0].text;
  EXPECT_EQ(texts().back(), "Success: Loaded 1 file(s) from list.");
  EXPECT_TRUE(model.file_list.empty());
}

TEST_F(SavedListTest, ThreeHundredPathsFillTheTwoHundredPlaces) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += dir.write("f" + std::to_string(i) + ".txt", "x") + "\n";
  model.load_list(dir.write("list.flist", text));
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_NE(ui.messages[0].text.find("You have 0 files in list. Only 200 more file(s) can be added."),
            std::string::npos);
  // All 300 paths exist and are counted as loaded, though only the first 200 find a place. The
  // limit message comes before this one.
  EXPECT_EQ(texts().back(), "Success: Loaded 300 file(s) from list.");
  EXPECT_EQ(model.file_list.size(), 200u);
  EXPECT_EQ(model.file_list.back().path, dir / "f199.txt");
}

TEST_F(SavedListTest, FailuresAreToldAndChangeNothing) {
  model.add_files_to_list({"/in/kept.pdf"});
  ui = RecordingUi{};
  model.load_list(dir.write("gone.flist", "/gone/a.pdf\n/gone/b.pdf\n"));
  model.load_list(dir / "missing.flist");
  // The named file exists, so the failure comes from the list's bytes: 0xE9 followed by a dot is
  // not valid UTF-8.
  model.load_list(dir.write("latin1.flist", dir.write("caf\xE9.pdf", "x") + "\n"));
  model.load_list(dir.path());
  // Saving does not create the missing folders.
  model.save_list(dir / "no/such/folder/list.flist");
  const std::vector<std::string> got = texts();
  // The messages are indexed below, so a wrong count has to end the test here.
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[0], "Warning: No valid files found in the list.");
  EXPECT_EQ(ui.messages[0].icon, Icon::Warning);
  for (int i : {1, 2, 3}) {
    // rfind with position 0 matches only at the start. The reason after the prefix is left open.
    EXPECT_EQ(got[i].rfind("Error: Error loading list: ", 0), 0u) << got[i];
    EXPECT_EQ(ui.messages[i].icon, Icon::Error);
  }
  EXPECT_NE(got[1].find("missing.flist"), std::string::npos) << got[1];
  EXPECT_EQ(got[4].rfind("Error: Error saving list: ", 0), 0u) << got[4];
  EXPECT_EQ(paths_of(model.file_list), std::vector<std::string>{"/in/kept.pdf"});
}

TEST_F(SavedListTest, AnEmptyListHasNothingToSave) {
  // The check itself shows the message when the list is empty, so its caller only has to stop on
  // false.
  EXPECT_FALSE(model.has_files_to_save());
  EXPECT_EQ(texts(), std::vector<std::string>{"Information: No files to save."});
  model.add_files_to_list({"/in/a.pdf"});
  EXPECT_TRUE(model.has_files_to_save());
}

}  // namespace
}  // namespace talvorin::filelist
