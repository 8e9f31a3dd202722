/*
 * Runs whole batches and compares what the view was told, line by line, with the expected
 * transcript, and then looks at the output folder. The fixture builds a converter and an engine on
 * a chosen set of back-ends; a test adjusts settings, lanes or the conversion function and calls
 * run, which returns once the batch is over. Time limits are shortened through second_length, and
 * conversions are held up by a Gate or by a named pipe without a writer. An abandoned conversion
 * goes on after its run, so tests that cause one let it end and wait for the count of abandoned
 * conversions to reach zero.
 */
#include "batch/batch_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "batch/batch_engine.h"
#include "batch/watchdog.h"
#include "converter/file_names.h"
#include "converter/output_naming.h"
#include "converter/strings.h"
#include "recording_view.h"
#include "support/pdf_fixtures.h"
#include "support/test_support.h"

namespace talvorin::batch {
namespace {

using test::TempDir;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The list is spelled out here and not taken from the converter, so a new format has to be added
// in both places.
const std::string kFormats =
    "Supported formats: PDF, DOCX, DOC, TXT, RTF, HTML, HTM, MHT, MD, MARKDOWN, JPG, JPEG, PNG, BMP, TIFF, "
    "TIF, GIF, HEIC, SVG, CSV, XLSX, XLS, JSON, XML";

RunFile run_file(const std::string& path) { return {path, file_name_of(path)}; }

Lines names_in(const std::string& folder) {
  Lines names;
  // The iterator gives entries in no fixed order; the sorting below makes the result comparable.
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A conversion's output written in place, for conversions faked to reach a failure.
std::string write_file(const std::string& path, const std::string& content) {
  // The stream is a temporary, closed at the end of this statement, so the content is on disk
  // before the path is returned.
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

// Tries the condition at once and then about every 5 ms, for up to 20 seconds; the long limit
// costs time only when a test fails. The condition may do work of its own, as those that feed a
// pipe do, and must bear being called many times.
template <class Condition>
bool eventually(Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// A named pipe posing as an input: a real conversion of it blocks on opening it until
// the test feeds it, as a conversion stuck on slow storage would.
std::string make_fifo(const std::string& path) {
  if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
  return path;
}

// Writes content to the pipe if a reader has it open now; false otherwise.
bool feed_fifo(const std::string& path, const std::string& content) {
  // With O_NONBLOCK, opening a pipe that has no reader fails at once instead of waiting for one.
  int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
  if (fd < 0) return false;
  ::fcntl(fd, F_SETFL, 0);
  // The pipe is blocking again here, so content larger than its buffer is written whole as the
  // reader empties it. A reader that closes early makes the write fail, with SIGPIPE unless the
  // test ignores that signal.
  const bool written = ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
  ::close(fd);
  return written;
}

// Holds back the conversions of chosen inputs until released.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  bool open = false;
  int finished = 0;

  void pass() {
    std::unique_lock lock(mutex);
    // The flag stays set once released, so a conversion that arrives after release passes at once
    // and no wake-up can be lost.
    changed.wait(lock, [&] { return open; });
  }
  void release() {
    std::lock_guard lock(mutex);
    open = true;
    changed.notify_all();
  }
  // Called after pass, so the count tells how many held conversions have got beyond the gate.
  void note_finished() {
    std::lock_guard lock(mutex);
    ++finished;
  }
  int finished_count() {
    std::lock_guard lock(mutex);
    return finished;
  }
};

class BatchRunTest : public testing::Test {
 protected:
  BatchRunTest() { use_backends({"pdf-pages", "process-info"}); }

  // Builds a new converter and engine, so settings and a replaced convert function from before are
  // gone; tests change those only after this call. The back-end folder stays a member because the
  // registry is given its path.
  void use_backends(const std::vector<std::string>& names) {
    backends = std::make_unique<test::BackendDir>(names);
    converter = std::make_shared<PDFConverter>(std::make_shared<BackendRegistry>(backends->path()));
    engine = std::make_unique<BatchEngine>(converter);
  }

  // Runs the batch on the calling thread, so the transcript is complete on return. The view stays
  // in the fixture, which lets a test check later that an abandoned conversion added nothing to
  // it.
  Lines run(const std::vector<RunFile>& files, const std::string& folder) {
    view = std::make_shared<test::RecordingView>();
    run_batch(*engine, files, folder, view);
    return view->lines();
  }

  // A conversion that writes nothing: inputs named slow* wait at the gate.
  void fake_conversions(const std::shared_ptr<Gate>& gate) {
    // The lambda shares ownership of the gate, since an abandoned conversion can still be waiting
    // there after the run has returned. The path it returns names a file that is never made.
    engine->convert = [gate](const std::string& input, const std::string& folder, OutputClaim&) {
      if (file_name_of(input).rfind("slow", 0) == 0) {
        gate->pass();
        gate->note_finished();
      }
      return folder + "/" + file_stem(input) + ".pdf";
    };
  }

  TempDir in, out;
  std::unique_ptr<test::BackendDir> backends;
  std::shared_ptr<PDFConverter> converter;
  std::unique_ptr<BatchEngine> engine;
  std::shared_ptr<test::RecordingView> view;
};

TEST(CheckRunStartTest, RefusesWithTheRightBoxOrPreparesTheFolder) {
  TempDir dir;
  const std::string blocker = dir.write("blocker.txt", "not a folder");
  // This file does not exist: the check looks at whether there are files at all, not at the files
  // themselves.
  const std::vector<RunFile> some = {run_file(dir / "a.pdf")};
  struct Case {
    std::vector<RunFile> files;
    std::string folder;
    std::string box;  // empty: the run may start
  };
  // The file list is checked before the folder, so the second case, with neither, gets the box
  // about files. A folder field that names an existing file passes here; the files of such a run
  // then fail one by one.
  const std::vector<Case> cases = {
      {{}, dir.path(),
       "No Files Selected (2): Please select at least one file to convert.\n\n"
       "Click on files in the list to select/deselect them."},
      {{}, "", "No Files Selected (2): Please select at least one file to convert.\n\n"
               "Click on files in the list to select/deselect them."},
      {some, "", "Output Folder Required (2): Please select an output folder."},
      {some, blocker + "/sub", "Invalid Folder (3): Cannot create output folder. Please select a valid folder."},
      {some, dir / "new/deeper ", ""},
      {some, blocker, ""},
  };
  for (const auto& c : cases) {
    auto box = check_run_start(c.files, c.folder);
    // Flattens a box into one string, with its icon as the enumerator's value plus one, so "(2)"
    // is the icon of value 1. No box gives an empty string, which matches the cases that may
    // start.
    const std::string got = box ? box->title + " (" + std::to_string(static_cast<int>(box->icon) + 1) + "): " + box->text : "";
    EXPECT_EQ(got, c.box) << c.folder;
  }
  EXPECT_TRUE(fs::is_directory(dir / "new/deeper ")) << "created with its parents, the text not trimmed";
  EXPECT_EQ(test::read_file(blocker), "not a folder");
}

class RunOrderTest : public BatchRunTest, public testing::WithParamInterface<std::string> {};

TEST_P(RunOrderTest, EveryFileIsReportedInRunOrder) {
  // Each time limit must give the same transcript, whether the conversion is timed or not.
  converter->settings.set("timeout", GetParam());
  const std::string a = in.write("a.pdf", test::make_pdf({{}}));
  const std::string gz = in.write("notes.gz", "x");
  const std::string b = in.write("b.pdf", test::make_pdf({{}, {}}));
  const Lines lines = run({run_file(a), run_file(gz), run_file(b)}, out.path());
  // A file gives its Converting row, its outcome row and its converted or failed line, and a
  // failed one also its box, before the next file's rows. The unsupported file gets a box of its
  // own kind and does not stop the run, which ends with 2 out of 3.
  EXPECT_EQ(lines, (Lines{
                       "bar Converting 3 files... | 3 files in list",
                       "row " + a + " = Converting... (1/3)",
                       "row " + a + " = ✓ Completed",
                       "converted " + a + " -> " + out / "a.pdf",
                       "row " + gz + " = Converting... (2/3)",
                       "row " + gz + " = ✗ Error",
                       "failed " + gz + ": Unsupported file format: .gz",
                       "box Unsupported File Format (information): The file format '.gz' is not supported.\n\n"
                       "File: notes.gz\n\n" + kFormats,
                       "row " + b + " = Converting... (3/3)",
                       "row " + b + " = ✓ Completed",
                       "converted " + b + " -> " + out / "b.pdf",
                       "bar Conversion completed! | list",
                       "enable start",
                       "box Conversion Complete (information): Conversion completed!\n\n"
                       "Successfully converted: 2 out of 3 file(s).",
                   }));
  EXPECT_EQ(test::read_pdf(out / "a.pdf").pages, 1);
  EXPECT_EQ(test::read_pdf(out / "b.pdf").pages, 2);
  EXPECT_EQ(abandoned_conversions_running(), 0u);
}

INSTANTIATE_TEST_SUITE_P(UnderAnyTimeLimit, RunOrderTest,
                         testing::Values("5 minutes", "No timeout", "0 minutes", "-2 minutes"));

TEST_F(BatchRunTest, WithoutALimitAConversionTakesAsLongAsItTakes) {
  // If "0 minutes" were taken as a limit of no time, the conversion held for 50 ms would be
  // abandoned and its row would read Error.
  engine->second_length = 1ms;
  for (const std::string timeout : {"No timeout", "0 minutes", "-2 minutes"}) {
    auto gate = std::make_shared<Gate>();
    fake_conversions(gate);
    converter->settings.set("timeout", timeout);
    // run blocks this thread, so the gate has to be opened from another one.
    std::thread opener([gate] {
      std::this_thread::sleep_for(50ms);
      gate->release();
    });
    const Lines lines = run({run_file(in / "slow.pdf")}, out.path());
    opener.join();
    EXPECT_EQ(lines.at(2), "row " + in / "slow.pdf" + " = ✓ Completed") << timeout;
  }
}

TEST_F(BatchRunTest, AnOverrunIsAbandonedAndTheNextFileStartsAtOnce) {
  auto gate = std::make_shared<Gate>();
  fake_conversions(gate);
  converter->settings.set("timeout", "1 minute");
  // One minute is now 60 x 5 ms = 300 ms of real time, while the messages still speak of 60
  // seconds, the value of the setting.
  engine->second_length = 5ms;
  const std::string slow = in / "slow.pdf", fast = in / "fast.pdf", slow2 = in / "slow2.pdf", last = in / "last.pdf";

  // Two overruns, each followed by a quick file, show that one hung conversion neither takes the
  // next file's turn nor uses up its time.
  const Lines lines = run({run_file(slow), run_file(fast), run_file(slow2), run_file(last)}, out.path());
  const Lines expected = {
      "bar Converting 4 files... | 4 files in list",
      "row " + slow + " = Converting... (1/4)",
      "row " + slow + " = ✗ Error",
      "failed " + slow + ": Conversion timeout after 60 seconds",
      "box Conversion Error (error): Error converting slow.pdf:\nConversion timeout after 60 seconds",
      "row " + fast + " = Converting... (2/4)",
      "row " + fast + " = ✓ Completed",
      "converted " + fast + " -> " + out / "fast.pdf",
      "row " + slow2 + " = Converting... (3/4)",
      "row " + slow2 + " = ✗ Error",
      "failed " + slow2 + ": Conversion timeout after 60 seconds",
      "box Conversion Error (error): Error converting slow2.pdf:\nConversion timeout after 60 seconds",
      "row " + last + " = Converting... (4/4)",
      "row " + last + " = ✓ Completed",
      "converted " + last + " -> " + out / "last.pdf",
      "bar Conversion completed! | list",
      "enable start",
      "box Conversion Complete (information): Conversion completed!\n\nSuccessfully converted: 2 out of 4 file(s).",
  };
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(gate->finished_count(), 0) << "the run ended while the abandoned conversions still ran";
  // Both held conversions are still counted after the run has ended; they leave the count only as
  // they return.
  EXPECT_EQ(abandoned_conversions_running(), 2u);

  gate->release();
  ASSERT_TRUE(eventually([] { return abandoned_conversions_running() == 0; }));
  EXPECT_EQ(gate->finished_count(), 2);
  // The late results have come in by now, and the transcript must not have grown.
  EXPECT_EQ(view->lines(), expected) << "an abandoned result reached the run";
}

TEST_F(BatchRunTest, TheLimitIsReadAnewForEveryFile) {
  auto gate = std::make_shared<Gate>();
  fake_conversions(gate);
  // A copy of the fake, taken before convert is replaced, or the new function would call itself
  // without end.
  auto fake = engine->convert;
  engine->convert = [fake, c = converter.get()](const std::string& input, const std::string& folder,
                                                OutputClaim& claim) {
    // The first conversion raises the limit while the run is under way; the second file must
    // already be timed by it.
    if (file_name_of(input) == "first.pdf") c->settings.set("timeout", "2 minutes");
    return fake(input, folder, claim);
  };
  converter->settings.set("timeout", "1 minute");
  // The new limit lasts 120 x 1 ms = 120 ms; the first file returns at once and stays under either
  // limit.
  engine->second_length = 1ms;
  const Lines lines = run({run_file(in / "first.pdf"), run_file(in / "slow.pdf")}, out.path());
  gate->release();
  EXPECT_EQ(lines.at(6), "failed " + in / "slow.pdf" + ": Conversion timeout after 120 seconds");
  // Waits for the conversion to end, so that it does not show up in the abandoned count of a later
  // test.
  EXPECT_TRUE(eventually([] { return abandoned_conversions_running() == 0; }));
}

TEST_F(BatchRunTest, AnOverrunningRealConversionIsAbandoned) {
  const std::string slow = make_fifo(in / "slow.pdf");
  const std::string b = in.write("b.pdf", test::make_pdf({{}}));
  converter->settings.set("timeout", "1 minute");
  engine->second_length = 50ms;  // a 3-second wait: room for the real conversion of b.pdf

  const Lines lines = run({run_file(slow), run_file(b)}, out.path());
  const Lines expected = {
      "bar Converting 2 files... | 2 files in list",
      "row " + slow + " = Converting... (1/2)",
      "row " + slow + " = ✗ Error",
      "failed " + slow + ": Conversion timeout after 60 seconds",
      "box Conversion Error (error): Error converting slow.pdf:\nConversion timeout after 60 seconds",
      "row " + b + " = Converting... (2/2)",
      "row " + b + " = ✓ Completed",
      "converted " + b + " -> " + out / "b.pdf",
      "bar Conversion completed! | list",
      "enable start",
      "box Conversion Complete (information): Conversion completed!\n\nSuccessfully converted: 1 out of 2 file(s).",
  };
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(test::read_pdf(out / "b.pdf").pages, 1);
  // Checked while the abandoned conversion is still blocked on the pipe: neither a reserved name
  // nor a partial file may be left in the folder.
  EXPECT_EQ(out.files(), Lines{"b.pdf"}) << "the abandoned conversion holds no name and no staging file";

  // The conversion may stop reading early and open the pipe again (its fallback copy):
  // feed it until it is done, and let a closed pipe be an error, not a signal.
  ::signal(SIGPIPE, SIG_IGN);
  const std::string pdf = test::make_pdf({{}});
  ASSERT_TRUE(eventually([&] {
    // The result is ignored on purpose: false only means that no reader has the pipe open at this
    // moment, and the next round tries again.
    feed_fifo(slow, pdf);
    return abandoned_conversions_running() == 0;
  }));
  EXPECT_EQ(view->lines(), expected);
  // The conversion now had its input and ran to its end, yet its claim on an output was gone, so
  // the folder is unchanged.
  EXPECT_EQ(out.files(), Lines{"b.pdf"}) << "the abandoned conversion ended without writing its output";
}

TEST_F(BatchRunTest, AConversionWhoseOutputWasWholeAsItsTimeRanOutHasConverted) {
  auto gate = std::make_shared<Gate>();
  engine->convert = [gate](const std::string& input, const std::string& folder, OutputClaim& claim) {
    // The claim passed in ties this output to the run. After commit the run can tell that the file
    // is whole, even though the call has not returned.
    OutputReservation output(folder, file_stem(input) + ".pdf", false, input, &claim);
    output.commit();
    gate->pass();  // the output is whole; the call itself overruns
    return output.final_path();
  };
  converter->settings.set("timeout", "1 minute");
  // The limit is 300 ms, and the conversion stays at the gate until after the run, so it is sure
  // to overrun.
  engine->second_length = 5ms;
  const std::string a = in / "a.pdf";
  const Lines lines = run({run_file(a)}, out.path());
  // The outcome goes by the output and not by the late call: the file is reported as converted,
  // under its final path.
  EXPECT_EQ(lines.at(2), "row " + a + " = ✓ Completed");
  EXPECT_EQ(lines.at(3), "converted " + a + " -> " + out / "a.pdf");
  // A success for the run, but the call itself is still going and so counts as abandoned.
  EXPECT_EQ(abandoned_conversions_running(), 1u);
  gate->release();
  EXPECT_TRUE(eventually([] { return abandoned_conversions_running() == 0; }));
}

TEST_F(BatchRunTest, WithOverwriteARunNeverReplacesItsOwnOutputs) {
  converter->settings.set("overwrite", true);
  // Only this file, older than the run, may be replaced; a second a.pdf from the same run has to
  // take another name.
  out.write("a.pdf", "from an earlier run");
  const std::string one = in.write("x/a.pdf", test::make_pdf({{}}));
  const std::string two = in.write("y/a.pdf", test::make_pdf({{}, {}}));
  // Both orders are run, so the plain name goes to whichever file comes first. The second round
  // finds a.pdf and a_1.pdf from the first and replaces both, so the folder still holds two files.
  for (const auto& order : {std::vector<std::string>{one, two}, std::vector<std::string>{two, one}}) {
    const Lines lines = run({run_file(order[0]), run_file(order[1])}, out.path());
    // Each converted file adds three lines after the bar, which puts the converted lines at 3 and
    // 6.
    EXPECT_EQ(lines.at(3), "converted " + order[0] + " -> " + out / "a.pdf");
    EXPECT_EQ(lines.at(6), "converted " + order[1] + " -> " + out / "a_1.pdf");
    EXPECT_EQ(out.files(), (Lines{"a.pdf", "a_1.pdf"}));
    // The inputs have one and two pages, so the page count tells whose content lies under each
    // name.
    EXPECT_EQ(test::read_pdf(out / "a.pdf").pages, order[0] == one ? 1 : 2) << "an earlier run's output is replaced";
    EXPECT_EQ(test::read_pdf(out / "a_1.pdf").pages, order[1] == one ? 1 : 2);
  }
}

// Whatever the naming settings say, nothing is made outside the output folder: a value
// that would lead out fails each file with the reason, before anything is written.
TEST_F(BatchRunTest, NamingSettingsNeverLeadOutOfTheOutputFolder) {
  TempDir root;
  // Two levels below the root, so that a value such as "../../up", taken from here, would land at
  // root/up, where the walk below finds it.
  const std::string folder = root / "a/out";
  fs::create_directories(folder);
  const std::string input = in.write("Grüße scan.pdf", test::make_pdf({{}}));
  struct Case {
    std::string key, value;
    std::string output;  // below the output folder; empty: the file fails
    bool subfolder_unused = false;  // create_subfolder off: the name is not used
  };
  // The two settings follow different rules: a file name pattern may hold no folder at all, while
  // a subfolder name may be nested, as "pdf/2026" is, as long as it has no "." or ".." to lead
  // elsewhere. The last case has a bad subfolder name that does no harm because subfolders are
  // off.
  const std::vector<Case> cases = {
      {"filename_pattern", "../x_{original_name}", ""},
      {"filename_pattern", "../../{original_name}", ""},
      {"filename_pattern", "a/{original_name}", ""},
      {"filename_pattern", root / "{original_name}", ""},
      {"filename_pattern", "..", ""},
      {"filename_pattern", ".", ""},
      {"filename_pattern", "pdf/2026", ""},
      {"filename_pattern", "My {original_name} – 日本", "My Grüße scan – 日本.pdf"},
      {"subfolder_name", "../up", ""},
      {"subfolder_name", "../../up", ""},
      {"subfolder_name", "pdf/../../../up", ""},
      {"subfolder_name", root / "abs", ""},
      {"subfolder_name", "..", ""},
      {"subfolder_name", ".", ""},
      {"subfolder_name", "pdf/2026", "pdf/2026/Grüße scan.pdf"},
      {"subfolder_name", "Meine PDFs – 日本", "Meine PDFs – 日本/Grüße scan.pdf"},
      {"subfolder_name", "../../up", "Grüße scan.pdf", true},
  };
  for (const auto& c : cases) {
    // All four settings are put back before each case, so a bad value from the case before cannot
    // decide this one. The case's own value goes in after them.
    converter->settings.set_all({{"filename_pattern", std::string("{original_name}.pdf")},
                                 {"subfolder_name", std::string("Converted_PDFs")},
                                 {"create_subfolder", c.key == "subfolder_name" && !c.subfolder_unused},
                                 {"overwrite", true}});
    converter->settings.set(c.key, c.value);
    const Lines lines = run({run_file(input)}, folder);
    ASSERT_GE(lines.size(), 5u) << c.value;
    if (c.output.empty()) {
      // The reason comes from the converter's own check, so this compares what the run reports
      // with it and does not pin the wording.
      const std::string why = unsafe_output_setting(c.key, c.value);
      EXPECT_EQ(lines[3], "failed " + input + ": " + why) << c.value;
      EXPECT_EQ(lines[4], "box Conversion Error (error): Error converting Grüße scan.pdf:\n" + why);
    } else {
      EXPECT_EQ(lines[3], "converted " + input + " -> " + folder + "/" + c.output) << c.value;
      EXPECT_TRUE(fs::is_regular_file(folder + "/" + c.output)) << c.value;
    }
    // Walks the whole root after each case, whether it failed or not. Besides the folder a on the
    // way, only the output folder and what lies below it may exist.
    for (const auto& entry : fs::recursive_directory_iterator(root.path())) {
      const std::string path = entry.path().string();
      EXPECT_TRUE(path == root / "a" || path.rfind(folder, 0) == 0) << c.value << " made " << path;
    }
    // Each case starts with an empty output folder, so a file left by an earlier case cannot pass
    // for this one's.
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
}

// The words of a folder's name are not the failure's: a file under ~/gtk-notes/ fails
// as any other file would.
TEST_F(BatchRunTest, AFoldersNameDoesNotReadAsAMissingSystemLibrary) {
  const std::string missing = in / "gtk-notes/report.pdf";  // never written: the failure quotes its path
  const Lines lines = run({run_file(missing)}, out.path());
  // One bar line, four for a failed file (two rows, the failed line and its box) and three to
  // close the run: 1 + 4 + 3 = 8.
  ASSERT_EQ(lines.size(), 8u);
  const std::string message = lines[3].substr(("failed " + missing + ": ").size());
  EXPECT_TRUE(contains(message, "'" + missing + "'")) << message;
  // "gtk" in the quoted path must not lead to an install offer; the ordinary error box is
  // expected.
  EXPECT_EQ(lines[4], "box Conversion Error (error): Error converting report.pdf:\n" + message);
}

// Each kind of failure reached through the real engine: a memory limit of 1 MB fails
// every supported file before its converter runs, whatever back-ends are present, and
// a file in place of the folder fails with its path in the message.
TEST_F(BatchRunTest, EachKindOfFailureIsToldItsOwnWay) {
  const std::string cairo_file = in.write("libcairoish", "x");
  struct Case {
    std::string name;
    std::vector<std::string> backends;
    std::string folder;    // empty: the output folder, with a memory limit of 1 MB
    std::string reaction;  // {name} and {msg} filled in
  };
  // The same memory failure is told differently by file type and by the back-ends present:
  // Notes.TXT offers an install without "pdf-layout" and gets the plain box with it. "Makefile"
  // has no extension, so its format is given as a lone dot.
  const std::vector<Case> cases = {
      {"notes.gz", {"process-info"}, "",
       "box Unsupported File Format (information): The file format '.gz' is not supported.\n\nFile: {name}\n\n" +
           kFormats},
      {"Makefile", {"process-info"}, "",
       "box Unsupported File Format (information): The file format '.' is not supported.\n\nFile: {name}\n\n" +
           kFormats},
      // The path of the output folder is not the failure's: its words decide nothing.
      {"a.pdf", {"process-info"}, cairo_file, "box Conversion Error (error): Error converting {name}:\n{msg}"},
      {"letter.docx", {"process-info"}, "", "install {name} [libzip4]: {msg}"},
      {"Notes.TXT", {"process-info"}, "", "install {name} [libpangocairo-1.0-0]: {msg}"},
      {"Notes.TXT", {"process-info", "pdf-layout"}, "", "box Conversion Error (error): Error converting {name}:\n{msg}"},
      {"a.pdf", {"process-info"}, "", "box Conversion Error (error): Error converting {name}:\n{msg}"},
  };
  for (const auto& c : cases) {
    use_backends(c.backends);
    // Has to follow use_backends, which makes a new converter with settings of its own.
    if (c.folder.empty()) converter->settings.set("memory_limit", "1 MB");
    const std::string input = in.write(c.name, "x");
    const Lines lines = run({run_file(input)}, c.folder.empty() ? out.path() : c.folder);
    ASSERT_EQ(lines.size(), 8u) << c.name;
    const std::string failed = "failed " + input + ": ";
    ASSERT_EQ(lines[3].rfind(failed, 0), 0u) << lines[3];
    const std::string message = lines[3].substr(failed.size());
    // The two unsupported files are turned down for their format even under the memory limit, so
    // their message is not looked at here.
    if (c.name != "notes.gz" && c.name != "Makefile") {
      const bool memory = message.rfind("Memory limit exceeded. Current: ", 0) == 0;
      EXPECT_TRUE(c.folder.empty() ? memory : contains(message, "libcairoish")) << message;
    }
    // The message is put in last, so nothing inside it can be taken for the {name} mark.
    EXPECT_EQ(lines[4], replace_all(replace_all(c.reaction, "{name}", c.name), "{msg}", message));
  }
}

TEST_F(BatchRunTest, AConverterMissingItsBackEndOffersTheInstall) {
  use_backends({"pdf-pages"});
  // The content is no real photo. The lack of the back-end has to be reported before the content
  // matters.
  const std::string photo = in.write("Photo.HEIC", "x");
  const Lines lines = run({run_file(photo)}, out.path());
  ASSERT_EQ(lines.size(), 8u);
  const std::string failed = "failed " + photo + ": ";
  ASSERT_EQ(lines[3].rfind(failed, 0), 0u) << lines[3];
  const std::string message = lines[3].substr(failed.size());
  EXPECT_TRUE(contains(message, "apt-get install libheif1")) << message;
  // The install offer takes the place of the error box: it is the only reaction in these eight
  // lines.
  EXPECT_EQ(lines[4], "install Photo.HEIC [libheif1]: " + message);
}

TEST_F(BatchRunTest, AFolderFieldNamingAFileStartsTheRunAndEveryFileFails) {
  const std::string folder = out.write("report", "keep me");
  const std::vector<RunFile> files = {run_file(in.write("a.pdf", test::make_pdf({{}}))),
                                      run_file(in.write("b.pdf", test::make_pdf({{}})))};
  // The start check lets a file's path through as the folder, so the refusal has to come from each
  // conversion.
  ASSERT_FALSE(check_run_start(files, folder));
  const Lines lines = run(files, folder);
  // The bar, four lines for each of the two failed files and three to close: 1 + 2 x 4 + 3 = 12.
  ASSERT_EQ(lines.size(), 12u);
  for (int i : {0, 1}) {
    const auto& row = lines.begin() + 1 + 4 * i;
    EXPECT_EQ(row[1], "row " + files[i].path + " = ✗ Error");
    const std::string message = row[2].substr(("failed " + files[i].path + ": ").size());
    EXPECT_TRUE(contains(message, folder)) << message;
    EXPECT_EQ(row[3], "box Conversion Error (error): Error converting " + files[i].name + ":\n" + message);
  }
  EXPECT_EQ(lines.back(),
            "box Conversion Complete (information): Conversion completed!\n\nSuccessfully converted: 0 out of 2 file(s).");
  EXPECT_EQ(test::read_file(folder), "keep me");
}

TEST_F(BatchRunTest, TheNoticeFollowsTheSettingAsItStandsAtTheEnd) {
  // Switched off while the run is under way: the end reads the setting anew.
  engine->convert = [c = converter.get()](const std::string&, const std::string& folder, OutputClaim&) {
    // Changed in mid-run. A run that kept the setting from its start would still show the closing
    // box, which the transcript below does not have.
    c->settings.set("show_notification", false);
    return folder + "/a.pdf";
  };
  const std::string a = in / "a.pdf";
  EXPECT_EQ(run({run_file(a)}, out.path()), (Lines{
                                                "bar Converting 1 files... | 1 files in list",
                                                "row " + a + " = Converting... (1/1)",
                                                "row " + a + " = ✓ Completed",
                                                "converted " + a + " -> " + out / "a.pdf",
                                                "bar Conversion completed! | list",
                                                "enable start",
                                            }));
}

// Several files at once: whichever ends first, the view hears of them in their order,
// as a run of one lane would tell them.
TEST_F(BatchRunTest, LanesTellTheFilesInTheirOrder) {
  converter->settings.set("timeout", "No timeout");
  engine->jobs = 3;
  std::vector<RunFile> files;
  std::vector<int> pages;
  for (int i = 0; i < 7; ++i) {
    // Gives 1, 2, 3, 1, 2, 3, 1 pages, so that a mix-up between neighbouring files shows in the
    // page counts.
    pages.push_back(1 + i % 3);
    files.push_back(run_file(in.write("f" + std::to_string(i) + ".pdf", test::make_pdf(std::vector<test::FixturePage>(pages.back())))));
  }
  // The unsupported file goes in at the same place in both lists, which keeps them in step; its 0
  // pages mark the file that has to fail.
  files.insert(files.begin() + 3, run_file(in.write("notes.gz", "x")));
  pages.insert(pages.begin() + 3, 0);
  // The earlier a file, the longer its conversion: they end in the reverse order.
  auto real = engine->convert;
  // files is held by reference, which works because there is no time limit here: no conversion is
  // abandoned, so none outlives the run.
  engine->convert = [real, n = files.size(), &files](const std::string& input, const std::string& folder,
                                                       OutputClaim& claim) {
    const auto at = std::find_if(files.begin(), files.end(), [&](const RunFile& f) { return f.path == input; });
    // With eight files, the first waits 8 x 40 = 320 ms and the last 40 ms before the real
    // conversion begins.
    std::this_thread::sleep_for(std::chrono::milliseconds(40) * static_cast<int>(n - (at - files.begin())));
    return real(input, folder, claim);
  };
  const Lines lines = run(files, out.path());

  // Start rows of different lanes may fall between each other, so only the outcome lines are
  // compared for order.
  Lines told;
  for (const auto& line : lines)
    if (line.rfind("converted ", 0) == 0 || line.rfind("failed ", 0) == 0) told.push_back(line);
  ASSERT_EQ(told.size(), files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (pages[i] == 0) {
      EXPECT_EQ(told[i], "failed " + files[i].path + ": Unsupported file format: .gz");
      continue;
    }
    const std::string output = out / (file_stem(files[i].path) + ".pdf");
    EXPECT_EQ(told[i], "converted " + files[i].path + " -> " + output);
    EXPECT_EQ(test::read_pdf(output).pages, pages[i]);
  }
  // The seven PDFs count and the unsupported file does not.
  EXPECT_EQ(lines.back(), "box Conversion Complete (information): Conversion completed!\n\n"
                          "Successfully converted: 7 out of 8 file(s).");
  EXPECT_EQ(lines.at(lines.size() - 2), "enable start");
  // Each file's row ends with its outcome, told just before it.
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].rfind("converted ", 0) == 0) EXPECT_NE(lines[i - 1].find("✓ Completed"), std::string::npos);
}

// A file that hangs holds up its own lane only: the others go on converting, and the
// hung one fails for its time limit in its place in the order.
TEST_F(BatchRunTest, AHungFileInOneLaneTimesOutWhileTheOthersFinish) {
  // One lane stays stuck on the pipe until the limit, so the other has to take b, c and d.
  engine->jobs = 2;
  converter->settings.set("timeout", "1 minute");
  engine->second_length = 50ms;  // a 3-second wait: room for the other conversions
  std::vector<RunFile> files = {run_file(in.write("a.pdf", test::make_pdf({{}})))};
  const std::string hung = make_fifo(in / "hung.pdf");
  files.push_back(run_file(hung));
  for (const char* name : {"b.pdf", "c.pdf", "d.pdf"}) files.push_back(run_file(in.write(name, test::make_pdf({{}, {}}))));

  const Lines lines = run(files, out.path());
  Lines told;
  for (const auto& line : lines)
    if (line.rfind("converted ", 0) == 0 || line.rfind("failed ", 0) == 0) told.push_back(line);
  // b, c and d end while the hung file is still waiting, yet their outcomes are held back until
  // its failure has been told.
  EXPECT_EQ(told, (Lines{
                      "converted " + files[0].path + " -> " + out / "a.pdf",
                      "failed " + hung + ": Conversion timeout after 60 seconds",
                      "converted " + files[2].path + " -> " + out / "b.pdf",
                      "converted " + files[3].path + " -> " + out / "c.pdf",
                      "converted " + files[4].path + " -> " + out / "d.pdf",
                  }));
  EXPECT_EQ(out.files(), (Lines{"a.pdf", "b.pdf", "c.pdf", "d.pdf"}));
  EXPECT_EQ(abandoned_conversions_running(), 1u);
  // Position of a line in the transcript; a line that is not there gives the size of the list, so
  // an absent start row of the last file fails the comparison.
  const auto at = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) - lines.begin(); };
  EXPECT_LT(at("row " + files[4].path + " = Converting... (5/5)"), at("row " + hung + " = ✗ Error"))
      << "the last file started while the hung one still ran";

  ::signal(SIGPIPE, SIG_IGN);
  const std::string pdf = test::make_pdf({{}});
  // Lets the hung conversion run out before the folder is looked at again, so a late write would
  // be seen.
  ASSERT_TRUE(eventually([&] {
    feed_fifo(hung, pdf);
    return abandoned_conversions_running() == 0;
  }));
  EXPECT_EQ(out.files(), (Lines{"a.pdf", "b.pdf", "c.pdf", "d.pdf"})) << "the abandoned conversion wrote nothing";
}

// Split mode: a PDF of several pages gives way to its page files, in the run's output
// folder even when the engine writes into a subfolder; a one-page PDF stays as it is.
TEST_F(BatchRunTest, SplitModeReplacesEachPdfOfSeveralPagesByItsPageFiles) {
  converter->settings.set("multipage", "One page per file");
  // With a subfolder set, the page files and the one-page PDF must part ways: pages go to the
  // run's folder, the unsplit PDF stays where the engine wrote it.
  converter->settings.set("create_subfolder", true);
  converter->settings.set("subfolder_name", "sub");
  const std::string five = in.write("Report.pdf", test::make_pdf(std::vector<test::FixturePage>(5)));
  const std::string one = in.write("Note.pdf", test::make_pdf({{}}));
  const Lines lines = run({run_file(five), run_file(one)}, out.path());
  // The split line stands in for the converted one. The closing count adds up output files, not
  // inputs: five pages and one PDF make 6 out of 2.
  EXPECT_EQ(lines, (Lines{
                       "bar Converting 2 files... | 2 files in list",
                       "row " + five + " = Converting... (1/2)",
                       "row " + five + " = ✓ Split into 5 pages",
                       "split " + five + " -> 5 pages",
                       "row " + one + " = Converting... (2/2)",
                       "row " + one + " = ✓ Completed",
                       "converted " + one + " -> " + out / "sub/Note.pdf",
                       "bar Conversion completed! | list",
                       "enable start",
                       "box Conversion Complete (information): Conversion completed!\n\n"
                       "Successfully converted: 6 out of 2 file(s).",
                   }));
  EXPECT_EQ(out.files(), (Lines{"Report_page_01.pdf", "Report_page_02.pdf", "Report_page_03.pdf",
                                "Report_page_04.pdf", "Report_page_05.pdf", "sub"}));
  EXPECT_EQ(test::read_pdf(out / "Report_page_05.pdf").pages, 1);
  EXPECT_EQ(names_in(out / "sub"), Lines{"Note.pdf"}) << "the unsplit PDF is gone, the one-page PDF stays";
}

// A split that fails is a plain success: the row says completed and the PDF stays.
TEST_F(BatchRunTest, AFailedSplitKeepsTheConvertedPdfWithoutAWord) {
  converter->settings.set("multipage", "One page per file");
  engine->convert = [](const std::string&, const std::string& folder, OutputClaim&) {
    // Has the opening bytes of a PDF but no pages, so the conversion succeeds and the split then
    // cannot read the file.
    return write_file(folder + "/a.pdf", "%PDF-1.4\nno pages here");
  };
  const std::string a = in / "a.pdf";
  const Lines lines = run({run_file(a)}, out.path());
  EXPECT_EQ(lines.at(2), "row " + a + " = ✓ Completed");
  EXPECT_EQ(lines.back(),
            "box Conversion Complete (information): Conversion completed!\n\nSuccessfully converted: 1 out of 1 file(s).");
  EXPECT_EQ(out.files(), Lines{"a.pdf"});
}

// Combine mode: the PDFs that converted are combined at the end and then deleted; a
// failed file has no part in it.
TEST_F(BatchRunTest, CombineModeJoinsWhatConvertedAndDeletesTheParts) {
  converter->settings.set("multipage", "Combine all pages");
  const std::string a = in.write("a.pdf", test::make_pdf({{.text = "one"}, {.text = "two"}}));
  // Fails for its format in the middle of the run; a and c must still be joined, in that order.
  const std::string gz = in.write("b.gz", "x");
  const std::string c = in.write("c.pdf", test::make_pdf({{.text = "three"}}));
  const Lines lines = run({run_file(a), run_file(gz), run_file(c)}, out.path());
  // The last six lines: three about combining and three that close the run. The first two still
  // count all three listed files, while the combined message counts the two PDFs that went in.
  const Lines end(lines.end() - 6, lines.end());
  EXPECT_EQ(end, (Lines{
                     "bar Combining PDFs... | 3 files in list",
                     "bar Combined 2 files into one PDF | 3 files in list",
                     "combined -> " + out / "Combined.pdf",
                     "bar Conversion completed! | list",
                     "enable start",
                     "box Conversion Complete (information): Conversion completed!\n\n"
                     "Successfully converted and combined 2 file(s) into one PDF.",
                 }));
  EXPECT_EQ(out.files(), Lines{"Combined.pdf"});
  // The extracted text has a form feed after each page, so this shows three pages, with a's two
  // ahead of c's.
  EXPECT_EQ(test::pdf_text(out / "Combined.pdf"), "one\n\n\ftwo\n\n\fthree\n\n\f");
}

TEST_F(BatchRunTest, CombineModeWithOneConvertedFileKeepsIt) {
  converter->settings.set("multipage", "Combine all pages");
  const std::string a = in.write("a.pdf", test::make_pdf({{}, {}}));
  // The other file fails, which leaves one PDF and nothing to combine it with, so the ordinary
  // closing message applies.
  const Lines lines = run({run_file(a), run_file(in.write("b.gz", "x"))}, out.path());
  EXPECT_EQ(lines.back(),
            "box Conversion Complete (information): Conversion completed!\n\nSuccessfully converted: 1 out of 2 file(s).");
  // The shortened word matches both Combining and Combined, so no line about combining may appear
  // at all.
  for (const std::string& line : lines) EXPECT_FALSE(contains(line, "Combin")) << line;
  EXPECT_EQ(out.files(), Lines{"a.pdf"});
}

// A combine that fails tells why, and every converted PDF stays.
TEST_F(BatchRunTest, AFailedCombineKeepsTheIndividualPdfs) {
  converter->settings.set("multipage", "Combine all pages");
  engine->convert = [](const std::string& input, const std::string& folder, OutputClaim&) {
    const std::string name = file_stem(input) + ".pdf";
    // bad.pdf converts as far as the run can tell and only turns out unreadable when the PDFs are
    // combined.
    return write_file(folder + "/" + name,
                                   name == "bad.pdf" ? "%PDF-1.4\nbroken" : test::make_pdf({{}}));
  };
  const Lines lines = run({run_file(in / "good.pdf"), run_file(in / "bad.pdf")}, out.path());
  ASSERT_GE(lines.size(), 6u);
  // The warning comes before the lines that close the run, which still counts both files as
  // converted.
  const std::string box = lines[lines.size() - 5];
  EXPECT_EQ(box.rfind("box Combine Error (warning): Error combining PDFs: ", 0), 0u) << box;
  EXPECT_TRUE(box.ends_with("\n\nIndividual PDFs have been saved.")) << box;
  EXPECT_TRUE(contains(box, out / "bad.pdf")) << "the PDF reader's own words: " << box;
  EXPECT_EQ(lines.back(),
            "box Conversion Complete (information): Conversion completed!\n\nSuccessfully converted: 2 out of 2 file(s).");
  EXPECT_EQ(out.files(), (Lines{"bad.pdf", "good.pdf"}));
}

// The mode is taken once as the run begins: a change during the run waits for the next.
TEST_F(BatchRunTest, TheModeIsTakenOnceAtTheStartOfTheRun) {
  converter->settings.set("multipage", "Combine all pages");
  engine->convert = [c = converter.get()](const std::string& input, const std::string& folder, OutputClaim& claim) {
    // Switches to splitting from the first conversion on. If the mode were read again at any later
    // point, page files would appear instead of Combined.pdf.
    c->settings.set("multipage", "One page per file");
    return c->convert_to_pdf(input, folder, claim);
  };
  const std::string a = in.write("a.pdf", test::make_pdf({{}, {}}));
  const std::string b = in.write("b.pdf", test::make_pdf({{}, {}}));
  run({run_file(a), run_file(b)}, out.path());
  EXPECT_EQ(out.files(), Lines{"Combined.pdf"});
  // Both inputs have two pages, so four pages show that neither was left out or split.
  EXPECT_EQ(test::read_pdf(out / "Combined.pdf").pages, 4);
}

// With several lanes, page files and the combined PDF still follow the files' order,
// whichever lane ends first.
TEST_F(BatchRunTest, LanesSplitAndCombineInTheFilesOrder) {
  converter->settings.set("timeout", "No timeout");
  engine->jobs = 3;
  const std::vector<std::string> texts = {"one", "two", "three", "four"};
  std::vector<RunFile> files;
  for (const std::string& text : texts)
    files.push_back(run_file(in.write(text + ".pdf", test::make_pdf({{.text = text + "-a"}, {.text = text + "-b"}}))));
  // The earlier a file, the longer its conversion: they end in the reverse order.
  auto real = engine->convert;
  engine->convert = [real, &files](const std::string& input, const std::string& folder, OutputClaim& claim) {
    const auto at = std::find_if(files.begin(), files.end(), [&](const RunFile& f) { return f.path == input; });
    // With four files the first is delayed by 4 x 40 = 160 ms and the last by 40 ms.
    std::this_thread::sleep_for(40ms * static_cast<int>(files.end() - at));
    return real(input, folder, claim);
  };

  // The same inputs go through both modes, each into a folder of its own, with the delaying
  // conversion still in place.
  converter->settings.set("multipage", "One page per file");
  TempDir split;
  Lines told;
  for (const auto& line : run(files, split.path()))
    if (line.rfind("split ", 0) == 0) told.push_back(line);
  Lines expected;
  for (const RunFile& file : files) expected.push_back("split " + file.path + " -> 2 pages");
  EXPECT_EQ(told, expected);
  EXPECT_EQ(test::pdf_text(split / "three_page_02.pdf"), "three-b\n\n\f");

  converter->settings.set("multipage", "Combine all pages");
  TempDir combined;
  run(files, combined.path());
  EXPECT_EQ(combined.files(), Lines{"Combined.pdf"});
  std::string pages;
  // The combined text is expected in the order of the list, starting with one-a and one-b,
  // although the later files had the shorter delays.
  for (const std::string& text : texts) pages += text + "-a\n\n\f" + text + "-b\n\n\f";
  EXPECT_EQ(test::pdf_text(combined / "Combined.pdf"), pages);
}

TEST(StartRunTest, TheRunGoesOnAWorkerThreadAndStartReturnsAtOnce) {
  TempDir in, out;
  const std::string slow = make_fifo(in / "slow.pdf");
  auto converter = std::make_shared<PDFConverter>(test::registry_with({"pdf-pages"}));
  converter->settings.set("timeout", "No timeout");
  auto view = std::make_shared<test::RecordingView>();

  // Nothing feeds the pipe yet. If the run took place on this thread, the call would not come back
  // and the test would hang here.
  start_run(converter, {run_file(slow)}, out.path(), view);
  // Two lines, the bar and the Converting row, are all the run can tell while its input is
  // blocked.
  EXPECT_TRUE(eventually([&] { return view->lines().size() == 2; }));
  EXPECT_EQ(view->lines().back(), "row " + slow + " = Converting... (1/1)") << "the worker waits on the input";

  ::signal(SIGPIPE, SIG_IGN);  // the conversion may stop reading early and open the pipe again
  const std::string pdf = test::make_pdf({{}});
  ASSERT_TRUE(eventually([&] {
    feed_fifo(slow, pdf);
    // Eight lines make a whole run of one failed file: the bar, four for the file and three to
    // close. A success would give only seven, so this waits for the conversion of the pipe to
    // fail.
    return view->lines().size() >= 8;
  }));
  const Lines lines = view->lines();
  EXPECT_EQ(lines[5], "bar Conversion completed! | list");
  EXPECT_EQ(lines[6], "enable start");
}

}  // namespace
}  // namespace talvorin::batch
