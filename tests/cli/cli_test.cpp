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
