// talvorin-convert as a user runs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <set>

#include <nlohmann/json.hpp>

#include "converter/output_naming.h"
#include "converter/settings_file.h"
#include "support/pdf_fixtures.h"
#include "support/test_support.h"

namespace talvorin {
namespace {

using test::TempDir;
using namespace std::string_literals;
namespace fs = std::filesystem;

// Starts the built program as a separate process, so exit status, standard output and standard
// error are checked exactly as a shell would see them. The environment map is empty unless a test
// points the program at another back-end folder.
test::CommandResult convert(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {}) {
  std::vector<std::string> argv = {test::built_program("talvorin-convert")};
  argv.insert(argv.end(), args.begin(), args.end());
  return test::run(argv, env);
}

TEST(CliTest, ConvertsIntoANewFolderAndReportsEachFile) {
  TempDir in, out;
  const std::string good = in.write("scan.pdf", test::make_pdf({{}}));
  const std::string bad = in.write("notes.gz", "x");
  // Neither a nor a/b exists, so the command has to create both levels.
  const std::string folder = out / "a/b";
  auto r = convert({"-o", folder, good, bad});
  // One failed input is enough for status 1, even though the other was converted and its file is
  // kept.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "OK " + good + " -> " + folder + "/scan.pdf\n" + "ERROR " + bad +
                       ": Unsupported file format: .gz\n");
  EXPECT_TRUE(fs::exists(folder + "/scan.pdf"));
  EXPECT_EQ(r.err,
            "[Unsupported File Format] The file format '.gz' is not supported.\n\nFile: notes.gz\n\n"
            "Supported formats: PDF, DOCX, DOC, TXT, RTF, HTML, HTM, MHT, MD, MARKDOWN, JPG, JPEG, PNG, BMP, "
            "TIFF, TIF, GIF, HEIC, SVG, CSV, XLSX, XLS, JSON, XML\n"
            "[Conversion Complete] Conversion completed!\n\nSuccessfully converted: 1 out of 2 file(s).\n")
      << "the boxes' texts, and no progress bar when standard error is not a terminal";

  // Overwriting is off by default, so the second run leaves the first scan.pdf alone and takes the
  // next free name.
  r = convert({"-o", folder, good});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "OK " + good + " -> " + folder + "/scan_1.pdf\n");
}

TEST(CliTest, SetAppliesSettingsForTheRun) {
  TempDir in, out;
  const std::string input = in.write("scan.pdf", test::make_pdf({{}}));
  auto r = convert({"-o", out.path(), "--set", "filename_pattern=x_{original_name}", "--set",
                    "include_metadata=false", input});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // With metadata switched off, a PDF input comes out byte for byte the same, so a plain
  // comparison is enough here.
  EXPECT_EQ(test::read_file(out / "x_scan.pdf"), test::read_file(input));
}

TEST(CliTest, TimeLimitsOfEveryFormConvert) {
  TempDir in, out;
  const std::string input = in.write("scan.pdf", test::make_pdf({{}}));
  // Zero, negative and unreadable limits must neither fail the run nor stop the conversion at
  // once.
  for (const std::string timeout : {"1 minute", "No timeout", "0 minutes", "-2 minutes", "whenever"}) {
    // Overwriting keeps the output name at scan.pdf in each round; without it the later rounds
    // would report scan_1.pdf and so on.
    auto r = convert({"-o", out.path(), "--set", "overwrite=true", "--set", "timeout=" + timeout, input});
    EXPECT_EQ(r.status, 0) << timeout << r.err;
    // The slash operator binds tighter than plus, so the line break is part of the last path piece
    // and the sum still reads as one output line. Other expected texts in these tests rely on the
    // same order.
    EXPECT_EQ(r.out, "OK " + input + " -> " + out / "scan.pdf\n") << timeout;
  }
}

TEST(CliTest, AFileInPlaceOfTheFolderFailsEveryInput) {
  TempDir in, out;
  // The path given as output folder exists, but as a file. The run therefore starts and each input
  // fails by itself with status 1, unlike a folder that cannot be created, which ends with status
  // 2 before the run.
  const std::string folder = out.write("report", "keep me");
  const std::string a = in.write("a.pdf", test::make_pdf({{}}));
  const std::string b = in.write("b.pdf", test::make_pdf({{}}));
  auto r = convert({"-o", folder, a, b});
  EXPECT_EQ(r.status, 1);
  // Fixes the order of the lines and the path they must mention, and leaves the system's wording
  // between them open. A dot does not match a line break, so each message has to stay on its own
  // line.
  const std::regex out_lines("ERROR " + a + ": .*" + folder + ".*\nERROR " + b + ": .*" + folder + ".*\n");
  EXPECT_TRUE(std::regex_match(r.out, out_lines)) << r.out;
  const std::regex err_blocks(
      "\\[Conversion Error\\] Error converting a.pdf:\n.+\n"
      "\\[Conversion Error\\] Error converting b.pdf:\n.+\n"
      "\\[Conversion Complete\\] Conversion completed!\n\nSuccessfully converted: 0 out of 2 file\\(s\\)\\.\n");
  EXPECT_TRUE(std::regex_match(r.err, err_blocks)) << r.err;
  EXPECT_EQ(test::read_file(folder), "keep me");
}

TEST(CliTest, AFolderThatCannotBeMadeStopsBeforeTheRun) {
  TempDir in, out;
  const std::string input = in.write("a.pdf", test::make_pdf({{}}));
  // The parent of the wanted folder is a regular file, so creating sub must fail whatever the
  // permissions are, even for an administrator.
  auto r = convert({"-o", out.write("blocker", "x") + "/sub", input});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "[Invalid Folder] Cannot create output folder. Please select a valid folder.\n");
}

TEST(CliTest, MissingBackEndsAreNamedWithTheirInstallCommand) {
  TempDir in, out;
  // Process-info is present so that memory use can be measured and the limit can trigger; the
  // back-end for DOCX is absent.
  test::BackendDir dir({"process-info"});
  const std::string input = in.write("letter.docx", "x");
  // One megabyte is less than the program needs, so the conversion ends with the memory message.
  // The load check for the file's kind still finds libzip4 missing, and that decides the title and
  // the install command while the original message is kept in the text.
  auto r = convert({"-o", out.path(), "--set", "memory_limit=1 MB", "--set", "show_notification=false", input},
                   {{"TALVORIN_BACKEND_DIR", dir.path()}});
  EXPECT_EQ(r.status, 1);
  const std::regex err(
      "\\[Missing Libraries\\] Error converting letter.docx:\n\n"
      "Memory limit exceeded\\. Current: [0-9.]+ MB, Limit: 1\\.0 MB\n\n"
      "Missing libraries: libzip4\nInstall them with: apt-get install libzip4\n");
  EXPECT_TRUE(std::regex_match(r.err, err)) << r.err;
}

TEST(CliTest, NoNoticeWhenNotificationsAreOff) {
  TempDir in, out;
  const std::string input = in.write("a.pdf", test::make_pdf({{}}));
  auto r = convert({"-o", out.path(), "--set", "show_notification=false", input});
  EXPECT_EQ(r.status, 0);
  // Switching notifications off removes the closing summary. Failures still show their boxes, as
  // the run with the missing back-end does under the same setting.
  EXPECT_EQ(r.err, "");
}

TEST(CliTest, UsageErrorsNameTheirCauseAndExitWithTwo) {
  // Covers both spellings of an option's value, separate and attached: "-j-3" is read as -j with
  // the value -3, not as another option.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--set", "colour=red", "a.pdf"}, "unknown setting: colour"},
      {{"--set", "overwrite=maybe", "a.pdf"}, "malformed value for overwrite: maybe"},
      {{"--set", "img_quality=high", "a.pdf"}, "malformed value for img_quality: high"},
      {{"--set", "overwrite", "a.pdf"}, "--set needs KEY=VALUE"},
      {{"--frobnicate", "a.pdf"}, "unknown option: --frobnicate"},
      {{}, "no input files"},
      {{"-o"}, "-o needs a value"},
      {{"-j", "0", "a.pdf"}, "--jobs needs a number from 1 to 256: 0"},
      {{"--jobs=two", "a.pdf"}, "--jobs needs a number from 1 to 256: two"},
      {{"-j-3", "a.pdf"}, "--jobs needs a number from 1 to 256: -3"},
      {{"-0", "a.pdf"}, "-0 is for the names in --files-from"},
      {{"--files-from", "/no/such/list"}, "cannot read the file list /no/such/list: No such file or directory"},
      {{"--files-from", "/"}, "cannot read the file list /: it is a folder"},
  };
  for (const auto& [args, cause] : cases) {
    auto r = convert(args);
    EXPECT_EQ(r.status, 2) << cause;
    // The cause may be surrounded by further help text, so it is searched for rather than compared
    // whole.
    EXPECT_NE(r.err.find(cause), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

TEST(CliTest, ListsEveryBackendWithItsState) {
  test::BackendDir dir({"pdf-pages"});
  auto r = convert({"--list-backends"}, {{"TALVORIN_BACKEND_DIR", dir.path()}});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("pdf-pages: available\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("svg-renderer: not found\n"), std::string::npos) << r.out;
  // The three states a line may end in; an unavailable back-end has to give a reason after the
  // colon.
  const std::regex line(R"([a-z-]+: (available|not found|unavailable: .+))");
  std::istringstream lines(r.out);
  int count = 0;
  for (std::string l; std::getline(lines, l); ++count) EXPECT_TRUE(std::regex_match(l, line)) << l;
  // Back-ends that were not found are listed too, so the count is the full set and changes when a
  // back-end is added or removed.
  EXPECT_EQ(count, 12);
}

// Everything the command made below root, as paths relative to it.
std::vector<std::string> made_below(const TempDir& root) {
  std::vector<std::string> made;
  // Folders count as well as files, so an empty folder left behind is noticed. Links to folders
  // are listed but not entered, which is the iterator's default.
  for (const auto& entry : fs::recursive_directory_iterator(root.path()))
    made.push_back(fs::relative(entry.path(), root.path()).string());
  // The iterator promises no order, so sorting makes the result repeatable.
  std::sort(made.begin(), made.end());
  return made;
}

// A naming setting that would lead out of the output folder is a usage error: nothing
// is converted and nothing is made, in the output folder or beside it.
TEST(CliTest, NamingSettingsThatLeadOutOfTheOutputFolderAreUsageErrors) {
  TempDir in;
  const std::string input = in.write("Grüße scan.pdf", test::make_pdf({{}}));
  for (const std::string key : {"filename_pattern", "combined_file", "subfolder_name"}) {
    // A new root per key, so something made under one key cannot be blamed on the next.
    TempDir root;
    for (const std::string& value : {std::string("../x"), std::string("a/b"), root / "abs", std::string(".."),
                                     std::string("."), std::string("../../up")}) {
      // The same function that the program's message comes from decides whether the value is
      // refused, so the test holds the two together. An empty answer means the value is allowed
      // for this key.
      const std::string why = unsafe_output_setting(key, value);
      if (why.empty()) continue;  // a/b: a nested subfolder, allowed below
      // The output folder sits two levels below root on purpose: "../x" would land in root/a and
      // "../../up" directly in root, and both places are searched by made_below. Subfolders are
      // switched on so that subfolder_name would take effect if it were accepted.
      auto r = convert({"-o", root / "a/out", "--set", "create_subfolder=true", "--set", "overwrite=true", "--set",
                        key + "=" + value, input});
      EXPECT_EQ(r.status, 2) << key << "=" << value;
      EXPECT_EQ(r.err.rfind("talvorin-convert: " + why + "\n", 0), 0u) << r.err;
      EXPECT_EQ(r.out, "");
      EXPECT_TRUE(made_below(root).empty()) << key << "=" << value;
    }
  }
}

TEST(CliTest, NestedSubfoldersAndNamesWithBlanksAndAnyScriptWork) {
  TempDir in, root;
  const std::string input = in.write("Grüße scan.pdf", test::make_pdf({{}}));
  // A slash is allowed in subfolder_name and creates each level. The last row sets a combined name
  // without asking for a combine, so the output name must not change.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"create_subfolder=true", "subfolder_name=pdf/2026"}, "pdf/2026/Grüße scan.pdf"},
      {{"create_subfolder=true", "subfolder_name=a/b"}, "a/b/Grüße scan.pdf"},
      {{"filename_pattern=My {original_name} – 日本"}, "My Grüße scan – 日本.pdf"},
      {{"combined_file=Résumé of all.pdf"}, "Grüße scan.pdf"},
  };
  for (const auto& [settings, output] : cases) {
    std::vector<std::string> args = {"-o", root / "out"};
    for (const auto& s : settings) args.insert(args.end(), {"--set", s});
    args.push_back(input);
    auto r = convert(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "OK " + input + " -> " + root / "out/" + output + "\n");
  }
  // Whatever was created below root must lie in the output folder, across all four runs.
  for (const std::string& made : made_below(root)) EXPECT_EQ(made.rfind("out", 0), 0u) << made;
}

// A settings file as Export writes it, with some values changed.
std::string settings_file(const TempDir& dir, const std::map<std::string, SettingValue>& changes) {
  // Starts from the defaults, so the file names the other settings too and importing it sets them
  // as well. Each call writes the same file name and replaces an earlier one in that folder.
  SettingValues values = SettingsFile::defaults();
  for (const auto& [key, value] : changes) values[key] = value;
  return dir.write("settings.ini", SettingsFile::text(values));
}

TEST(CliSettingsTest, ASettingsFileAppliesAndLaterSetsWin) {
  TempDir in;
  const std::string input = in.write("notes.txt", "Hello, pages.\n");
  const std::string file = settings_file(in, {{"pagesize", "Letter"s}, {"page_orientation", "Landscape"s}});
  struct Case {
    std::vector<std::string> args;
    PageSize size;
  };
  // Sizes are in points, width first because the file asks for landscape: Letter is 792 by 612,
  // and A4 is 297 / 25.4 * 72 = 841.89 by 595.28. In the second row --set changes the paper alone
  // and the orientation still comes from the file. In the third the file comes later and wins, so
  // the order of the arguments decides, not the kind of option.
  const std::vector<Case> cases = {
      {{"--settings", file}, {792, 612}},
      {{"--settings", file, "--set", "pagesize=A4"}, {841.8898, 595.2756}},
      {{"--set", "pagesize=A4", "--settings=" + file}, {792, 612}},
  };
  for (const Case& c : cases) {
    TempDir out;
    std::vector<std::string> args = {"-o", out.path()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(input);
    auto r = convert(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const test::PdfFacts pdf = test::read_pdf(out / "notes.pdf");
    // Makes sure there is a page before its size is read, and that the short text fits on one.
    ASSERT_EQ(pdf.sizes.size(), 1u);
    EXPECT_NEAR(pdf.sizes[0].width, c.size.width, 0.01) << c.args.back();
    EXPECT_NEAR(pdf.sizes[0].height, c.size.height, 0.01) << c.args.back();
  }
}

// A file that cannot be imported is a usage error: nothing is converted, nothing made.
TEST(CliSettingsTest, AFileThatCannotBeImportedStopsBeforeTheRun) {
  TempDir in;
  const std::string input = in.write("a.pdf", test::make_pdf({{}}));
  std::string repeated = SettingsFile::text(SettingsFile::defaults());
  // Put directly before the existing lower-case key, which makes the same key appear twice in
  // different spellings. Keys are therefore compared without regard to case, and the message shows
  // the lower-case form.
  repeated.insert(repeated.find("pagesize"), "PageSize = Letter\n");
  // One row per stage of the import: repeated key, section name in the wrong case, value of the
  // wrong type, and file not there at all.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {in.write("repeated.ini", repeated), "line 7: key 'pagesize' given twice in section [Settings]"},
      {in.write("lower.ini", "[settings]\n"), "no section [Settings]"},
      {in.write("word.ini", "[Settings]\nimg_quality = high\n"), "img_quality is not a whole number: 'high'"},
      {in / "missing.ini", "No such file or directory: '" + in / "missing.ini'"},
  };
  for (const auto& [file, reason] : cases) {
    TempDir root;
    auto r = convert({"-o", root / "out", "--settings", file, input});
    EXPECT_EQ(r.status, 2) << reason;
    EXPECT_EQ(r.err.rfind("talvorin-convert: Error importing settings: " + reason + "\n", 0), 0u) << r.err;
    EXPECT_EQ(r.out, "");
    // The output folder does not exist beforehand, so an empty root proves the import is checked
    // before the folder is created.
    EXPECT_TRUE(made_below(root).empty()) << reason;
  }
}

TEST(CliSettingsTest, OutputNamesFromAFileStayInsideTheOutputFolder) {
  TempDir in;
  const std::string input = in.write("a.pdf", test::make_pdf({{}}));
  for (const std::string key : {"filename_pattern", "combined_file", "subfolder_name"}) {
    for (const std::string value : {"../x", "/etc/x", "..", "../../up"}) {
      TempDir root;
      // Turns on subfolders and combining so that each of the three keys would be used for a path
      // if it got through. The same file is rewritten for each value.
      const std::string file =
          in.write("unsafe.ini", "[Settings]\ncreate_subfolder = True\noverwrite = True\nmultipage = Combine all pages\n" +
                                     key + " = " + value + "\n");
      auto r = convert({"-o", root / "a/out", "--settings", file, input});
      EXPECT_EQ(r.status, 2) << key << "=" << value;
      // The reason after the prefix is the one --set gives, so both ways of setting a name follow
      // one rule.
      EXPECT_EQ(r.err.rfind("talvorin-convert: Error importing settings: " + unsafe_output_setting(key, value) + "\n", 0),
                0u)
          << r.err;
      EXPECT_TRUE(made_below(root).empty()) << key << "=" << value;
    }
  }
}

TEST(CliSettingsTest, ExportWritesTheEffectiveSettingsAndConvertsNothing) {
  TempDir dir;
  const std::string file = settings_file(dir, {{"pagesize", "Letter"s}, {"overwrite", true}});
  // The file is applied first and --set on top, so the export shows Letter from the file and a
  // quality of 70 from the command line.
  auto r = convert({"--settings", file, "--set", "img_quality=70", "--export-settings", dir / "out.ini"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out + r.err, "");
  EXPECT_EQ(test::read_file(dir / "out.ini"),
            SettingsFile::text({{"pagesize", "Letter"s}, {"overwrite", true}, {"img_quality", 70LL}}));

  // An input next to --export-settings is refused as a usage error with status 2; it is not
  // silently left unconverted.
  r = convert({"--export-settings", dir / "out.ini", dir / "a.pdf"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--export-settings converts nothing"), std::string::npos) << r.err;

  r = convert({"--export-settings", dir / "missing/out.ini"});
  // The command itself was well formed and only the writing failed, hence status 1 and not 2.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "talvorin-convert: Error exporting settings: No such file or directory: '" + dir / "missing/out.ini'\n");
}

// Inputs named alike in different folders, converted several at once: standard output
// keeps the inputs' order, and every input gets a name of its own (each output holds
// its own input's pages).
TEST(CliJobsTest, JobsKeepTheOrderAndNeverShareAName) {
  TempDir in, out;
  std::vector<std::string> inputs;
  // Input i has i + 1 pages. As the file names are all alike, the page count is what tells later
  // which input an output was made from.
  for (int i = 0; i < 6; ++i)
    inputs.push_back(in.write("d" + std::to_string(i) + "/report.pdf",
                              test::make_pdf(std::vector<test::FixturePage>(i + 1))));
  std::vector<std::string> args = {"-j", "4", "-o", out.path(), "--set", "show_notification=false"};
  args.insert(args.end(), inputs.begin(), inputs.end());
  auto r = convert(args);
  ASSERT_EQ(r.status, 0) << r.err;

  const std::regex line("OK (.*) -> (.*)");
  std::istringstream lines(r.out);
  std::set<std::string> outputs;
  std::string text;
  for (std::size_t i = 0; std::getline(lines, text); ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(text, m, line)) << text;
    // Comes before the index is used, so a surplus output line stops the test and does not read
    // past the inputs.
    ASSERT_LT(i, inputs.size());
    EXPECT_EQ(m[1], inputs[i]);
    // The insert reports false for a path already seen, which is how two jobs that picked the same
    // name are caught.
    EXPECT_TRUE(outputs.insert(m[2]).second) << "two inputs share " << m[2];
    EXPECT_EQ(test::read_pdf(m[2]).pages, static_cast<int>(i) + 1) << m[2];
  }
  EXPECT_EQ(outputs.size(), inputs.size());
  EXPECT_EQ(out.files().size(), inputs.size()) << "nothing else is left in the folder";
}

// Inputs from a list come after those on the command line, each name as written:
// blanks kept, a Windows line end dropped, a missing file failing in its place.
TEST(CliFilesFromTest, ALineListNamesFilesWithBlanks) {
  TempDir in, out;
  const std::string first = in.write("first.pdf", test::make_pdf({{}}));
  const std::string blanks = in.write(" two  blanks .pdf", test::make_pdf({{}, {}}));
  const std::string dashed = in.write("-dash.txt", "Dashes and blanks.\n");
  const std::string missing = in / "missing.pdf";
  // Holds the awkward parts at once: a name with leading and doubled blanks, an empty line that
  // names nothing, a Windows line end that must not become part of the missing file's name, and a
  // name with a dash.
  const std::string list = in.write("list.txt", blanks + "\n\n" + missing + "\r\n" + dashed + "\n");
  auto r = convert({"-o", out.path(), "--set", "show_notification=false", first, "--files-from", list});
  EXPECT_EQ(r.status, 1);
  // The input from the command line comes first and the missing file reports its error in its
  // place, without stopping the one after it.
  EXPECT_EQ(r.out, "OK " + first + " -> " + out / "first.pdf\n" +
                       "OK " + blanks + " -> " + out / " two  blanks .pdf\n" +
                       "ERROR " + missing + ": No such file or directory: '" + missing + "'\n" +
                       "OK " + dashed + " -> " + out / "-dash.pdf\n");
  EXPECT_EQ(test::read_pdf(out / " two  blanks .pdf").pages, 2);

  // Contains line breaks but no name. That ends with status 0 and a note, whereas a command with
  // no inputs and no list is a usage error with status 2. A script that cuts a long list into
  // parts can thus pass an empty part.
  const std::string empty = in.write("empty.txt", "\n\n");
  r = convert({"-o", out / "none", "--files-from", empty});
  EXPECT_EQ(r.status, 0) << "an empty slice of a list is nothing to do";
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "talvorin-convert: the file list names no files\n");
}

// `find -print0 | talvorin-convert -0 --files-from -`: any byte but NUL is part of a name.
TEST(CliFilesFromTest, NulSeparatedNamesOnStandardInputMayHoldLineBreaks) {
  TempDir in, out;
  const std::string odd = in.write("line\nbreak\r.pdf", test::make_pdf({{}, {}, {}}));
  const std::string plain = in.write("plain.pdf", test::make_pdf({{}}));
  // The separators are added as single characters; a "\0" string literal would count as empty and
  // the two names would run together.
  const std::string list = in.write("list.bin", odd + '\0' + plain + '\0');
  // The shell is needed just for the redirection. Paths are passed as $0, $1 and $2 and quoted, so
  // blanks or line breaks in them reach the program unchanged, and exec makes the status the
  // program's own.
  auto r = test::run({"sh", "-c", "exec \"$0\" -0 --files-from - -o \"$1\" < \"$2\"",
                      test::built_program("talvorin-convert"), out.path(), list});
  ASSERT_EQ(r.status, 0) << r.err;
  // Names are printed raw, so this output cannot be split by lines again; the JSON form is the one
  // that can.
  EXPECT_EQ(r.out, "OK " + odd + " -> " + out / "line\nbreak\r.pdf\n" + "OK " + plain + " -> " + out / "plain.pdf\n");
  EXPECT_EQ(test::read_pdf(out / "line\nbreak\r.pdf").pages, 3);
}

// One JSON object per input, in order, that agrees with the files written.
TEST(CliJsonTest, JsonLinesParseAndMatchTheFilesWritten) {
  TempDir in, out;
  // The first and last inputs share the name a.pdf, and one in between fails, so naming and order
  // are both tested under two jobs.
  const std::vector<std::string> inputs = {in.write("a.pdf", test::make_pdf({{}, {}})), in.write("b.gz", "x"),
                                           in.write("Grüße.txt", "Hello.\n"), in.write("a/a.pdf", test::make_pdf({{}}))};
  std::vector<std::string> args = {"--json", "-j", "2", "-o", out.path()};
  args.insert(args.end(), inputs.begin(), inputs.end());
  auto r = convert(args);
  EXPECT_EQ(r.status, 1);
  std::istringstream lines(r.out);
  std::string text;
  std::vector<nlohmann::json> objects;
  while (std::getline(lines, text)) objects.push_back(nlohmann::json::parse(text));
  ASSERT_EQ(objects.size(), inputs.size()) << r.out;
  // Listed in input order, with an empty path for the input that must fail. The later a.pdf has to
  // become a_1.pdf even if its job finishes first.
  const std::vector<std::pair<std::string, int>> expected = {
      {out / "a.pdf", 2}, {"", 0}, {out / "Grüße.pdf", 1}, {out / "a_1.pdf", 1}};
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const auto& o = objects[i];
    // Input, status, output, message, pages and seconds are present in each object, on failure
    // too, where output and pages are null. A new key changes this count.
    EXPECT_EQ(o.size(), 6u) << o;
    EXPECT_EQ(o["input"], inputs[i]);
    EXPECT_TRUE(o["seconds"].is_number() && o["seconds"] >= 0) << o;
    if (expected[i].first.empty()) {
      EXPECT_EQ(o["status"], "error");
      EXPECT_TRUE(o["output"].is_null() && o["pages"].is_null()) << o;
      EXPECT_EQ(o["message"], "Unsupported file format: .gz");
      continue;
    }
    EXPECT_EQ(o["status"], "ok");
    EXPECT_EQ(o["output"], expected[i].first);
    EXPECT_EQ(o["message"], "");
    EXPECT_EQ(o["pages"], expected[i].second);
    // Compares the reported page count with the file itself, not just with the expectation.
    EXPECT_EQ(test::read_pdf(expected[i].first).pages, expected[i].second);
  }
  EXPECT_NE(r.err.find("Successfully converted: 3 out of 4 file(s)."), std::string::npos) << "boxes stay on stderr";
}

// Reads standard output line by line. The parser throws on a line that is not JSON, so any stray
// text there fails the test.
std::vector<nlohmann::json> json_objects(const std::string& out) {
  std::istringstream lines(out);
  std::vector<nlohmann::json> objects;
  for (std::string text; std::getline(lines, text);) objects.push_back(nlohmann::json::parse(text));
  return objects;
}

// A folder named in --files-from is walked like one on the command line; under split
// and combine each input still has one object, in order, and a combine one more.
TEST(CliJsonTest, SplitAndCombinedRunsFromAListWithAFolder) {
  TempDir in;
  const std::string a = in.write("tree/a.pdf", test::make_pdf({{.text = "A"}, {.text = "B"}, {.text = "C"}}));
  const std::string b = in.write("tree/b.pdf", test::make_pdf({{.text = "D"}}));
  in.write("tree/skip.gz", "x");
  const std::string c = in.write("c.pdf", test::make_pdf({{.text = "E"}, {.text = "F"}}));
  // The first entry is a folder, ended by NUL like a file name, and it stands for its two PDFs.
  // The unsupported file inside is passed over and does not count as a failure, so the runs below
  // expect status 0.
  const std::string list = in.write("list", in / "tree" + '\0' + c + '\0');

  TempDir split;
  auto r = convert({"--json", "-j", "2", "-0", "--files-from", list, "-o", split.path(), "--set",
                    "multipage=One page per file"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  auto objects = json_objects(r.out);
  ASSERT_EQ(objects.size(), 3u) << r.out;
  // An input split into several files reports the first of them as output and the number of its
  // pages. The one-page b.pdf is not split and keeps its plain name.
  const std::vector<std::tuple<std::string, std::string, int>> expected = {
      {a, split / "a_page_01.pdf", 3}, {b, split / "b.pdf", 1}, {c, split / "c_page_01.pdf", 2}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto& [input, output, pages] = expected[i];
    EXPECT_EQ(objects[i]["input"], input);
    EXPECT_EQ(objects[i]["status"], "ok");
    EXPECT_EQ(objects[i]["output"], output);
    EXPECT_EQ(objects[i]["pages"], pages);
  }
  // Three pages of a, one of b and two of c, each in a file of its own, with the unsplit PDFs
  // gone.
  EXPECT_EQ(split.files().size(), 6u);

  TempDir combined;
  r = convert({"--json", "-j", "2", "-0", "--files-from", list, "-o", combined.path(), "--set",
               "multipage=Combine all pages"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  objects = json_objects(r.out);
  ASSERT_EQ(objects.size(), 4u) << r.out;
  EXPECT_EQ(objects[2]["input"], c);
  // The object for the combined file follows the inputs' own. It belongs to no single input and
  // has no time of its own, so both are null; its pages are the sum 3 + 1 + 2.
  EXPECT_EQ(objects[3], nlohmann::json::parse(R"({"input":null,"status":"ok","output":")" +
                                              (combined / "Combined.pdf") +
                                              R"(","message":"","seconds":null,"pages":6})"));
  EXPECT_EQ(test::pdf_text(combined / "Combined.pdf"), "A\n\n\fB\n\n\fC\n\n\fD\n\n\fE\n\n\fF\n\n\f");
}

}  // namespace
}  // namespace talvorin

namespace talvorin {
namespace {

TEST(CliPagesTest, SplitsEachPdfIntoItsPages) {
  TempDir in, out;
  const std::string three = in.write("Report.pdf", test::make_pdf({{.text = "A"}, {.text = "B"}, {.text = "C"}}));
  const std::string one = in.write("Note.pdf", test::make_pdf({{}}));
  auto r = convert({"-o", out.path(), "--set", "multipage=One page per file", three, one});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // In plain output each page file gets its own line with the input repeated, unlike the JSON
  // form, which has one object per input.
  EXPECT_EQ(r.out, "OK " + three + " -> " + out / "Report_page_01.pdf\n" + "OK " + three + " -> " +
                       out / "Report_page_02.pdf\n" + "OK " + three + " -> " + out / "Report_page_03.pdf\n" +
                       "OK " + one + " -> " + out / "Note.pdf\n");
  // The first number counts files produced and the second counts inputs, so a split can report
  // more than it was given: three pages and one unsplit PDF make four out of two.
  EXPECT_EQ(r.err, "[Conversion Complete] Conversion completed!\n\nSuccessfully converted: 4 out of 2 file(s).\n");
  // Report.pdf is missing from the list because the run deletes the converted PDF once it has been
  // split.
  EXPECT_EQ(out.files(), (std::vector<std::string>{"Note.pdf", "Report_page_01.pdf", "Report_page_02.pdf",
                                                   "Report_page_03.pdf"}));
  EXPECT_EQ(test::pdf_text(out / "Report_page_02.pdf"), "B\n\n\f");
}

TEST(CliPagesTest, CombinesTheRunIntoOnePdf) {
  TempDir in, out;
  const std::string a = in.write("a.pdf", test::make_pdf({{.text = "A"}}));
  const std::string b = in.write("b.txt", "");
  const std::string c = in.write("c.pdf", test::make_pdf({{.text = "C"}, {.text = "D"}}));
  auto r = convert({"-o", out.path(), "--set", "multipage=Combine all pages", "--set", "combined_file=All of it",
                    a, c});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // The OK lines name the PDFs converted for each input. By the end of the run they have been
  // merged and deleted, so the path after COMBINED is the one that still exists.
  EXPECT_EQ(r.out, "OK " + a + " -> " + out / "a.pdf\n" + "OK " + c + " -> " + out / "c.pdf\n" + "COMBINED " +
                       out / "All of it.pdf\n");
  EXPECT_EQ(r.err,
            "[Conversion Complete] Conversion completed!\n\nSuccessfully converted and combined 2 file(s) into one "
            "PDF.\n");
  // The setting had no ending, and .pdf was added.
  EXPECT_EQ(out.files(), std::vector<std::string>{"All of it.pdf"});
  EXPECT_EQ(test::pdf_text(out / "All of it.pdf"), "A\n\n\fC\n\n\fD\n\n\f");
  (void)b;
}

// A folder on the command line is walked as Add Folder walks it: its supported files,
// folder by folder, links to folders not entered.
TEST(CliFolderTest, AFolderStandsForItsSupportedFilesInWalkOrder) {
  TempDir in, out;
  const std::string top = in.write("tree/top.pdf", test::make_pdf({{}}));
  in.write("tree/skip.gz", "x");
  // The upper-case ending still counts as supported, and the output gets a lower-case one.
  const std::string deep = in.write("tree/sub/deeper/Deep Ä.PDF", test::make_pdf({{}}));
  in.write("outside/o.pdf", test::make_pdf({{}}));
  // The link leads to a PDF outside the tree. If the walk entered it, o.pdf would show up in the
  // output and the total would be three.
  fs::create_directory_symlink(in / "outside", in / "tree/link");
  fs::create_directories(in / "empty");
  auto r = convert({"-o", out.path(), in / "tree", in / "empty"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // A folder's own files come before those of its subfolders, and outputs are placed side by side
  // without repeating the tree.
  EXPECT_EQ(r.out, "OK " + top + " -> " + out / "top.pdf\n" + "OK " + deep + " -> " + out / "Deep Ä.pdf\n");
  // The empty folder gets its notice before the run starts and does not change the status, since
  // the other argument supplied files.
  EXPECT_EQ(r.err,
            "[No Files Found] No supported files found in the selected folder.\n\nFolder: " + in / "empty" + "\n" +
                "[Conversion Complete] Conversion completed!\n\nSuccessfully converted: 2 out of 2 file(s).\n");

  // Alone, the same folder leaves nothing to convert, and the command ends like one without
  // inputs.
  r = convert({"-o", out.path(), in / "empty"});
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(r.out.empty());
}

}  // namespace
}  // namespace talvorin
