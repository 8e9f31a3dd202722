// talvorin-convert as a user runs it.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "support/pdf_fixtures.h"
#include "support/test_support.h"

namespace talvorin {
namespace {

using test::TempDir;
namespace fs = std::filesystem;

test::CommandResult convert(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {}) {
  std::vector<std::string> argv = {test::built_program("talvorin-convert")};
  argv.insert(argv.end(), args.begin(), args.end());
  return test::run(argv, env);
}

TEST(CliTest, ConvertsIntoANewFolderAndReportsEachFile) {
  TempDir in, out;
  const std::string good = in.write("scan.pdf", test::make_pdf({{}}));
  const std::string bad = in.write("notes.gz", "x");
  const std::string folder = out / "a/b";
  auto r = convert({"-o", folder, good, bad});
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
  EXPECT_EQ(test::read_file(out / "x_scan.pdf"), test::read_file(input));
}

TEST(CliTest, TimeLimitsOfEveryFormConvert) {
  TempDir in, out;
  const std::string input = in.write("scan.pdf", test::make_pdf({{}}));
  for (const std::string timeout : {"1 minute", "No timeout", "0 minutes", "-2 minutes", "whenever"}) {
    auto r = convert({"-o", out.path(), "--set", "overwrite=true", "--set", "timeout=" + timeout, input});
    EXPECT_EQ(r.status, 0) << timeout << r.err;
    EXPECT_EQ(r.out, "OK " + input + " -> " + out / "scan.pdf\n") << timeout;
  }
}

TEST(CliTest, AFileInPlaceOfTheFolderFailsEveryInput) {
  TempDir in, out;
  const std::string folder = out.write("report", "keep me");
  const std::string a = in.write("a.pdf", test::make_pdf({{}}));
  const std::string b = in.write("b.pdf", test::make_pdf({{}}));
  auto r = convert({"-o", folder, a, b});
  EXPECT_EQ(r.status, 1);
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
  auto r = convert({"-o", out.write("blocker", "x") + "/sub", input});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "[Invalid Folder] Cannot create output folder. Please select a valid folder.\n");
}

TEST(CliTest, MissingBackEndsAreNamedWithTheirInstallCommand) {
  TempDir in, out;
  test::BackendDir dir({"process-info"});
  const std::string input = in.write("letter.docx", "x");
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
  EXPECT_EQ(r.err, "");
}

TEST(CliTest, UsageErrorsNameTheirCauseAndExitWithTwo) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--set", "colour=red", "a.pdf"}, "unknown setting: colour"},
      {{"--set", "overwrite=maybe", "a.pdf"}, "malformed value for overwrite: maybe"},
      {{"--set", "img_quality=high", "a.pdf"}, "malformed value for img_quality: high"},
      {{"--set", "overwrite", "a.pdf"}, "--set needs KEY=VALUE"},
      {{"--frobnicate", "a.pdf"}, "unknown option: --frobnicate"},
      {{}, "no input files"},
      {{"-o"}, "-o needs a value"},
  };
  for (const auto& [args, cause] : cases) {
    auto r = convert(args);
    EXPECT_EQ(r.status, 2) << cause;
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
  const std::regex line(R"([a-z-]+: (available|not found|unavailable: .+))");
  std::istringstream lines(r.out);
  int count = 0;
  for (std::string l; std::getline(lines, l); ++count) EXPECT_TRUE(std::regex_match(l, line)) << l;
  EXPECT_EQ(count, 12);
}

}  // namespace
}  // namespace talvorin
