// `make install PREFIX=/usr DESTDIR=...`: the tree it makes, checked by the desktop's own
// validators, and the programs started from it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "support/test_support.h"

namespace talvorin {
namespace {

namespace fs = std::filesystem;

const std::string kAppId = "org.talvorin.Talvorin";

// The tests share one installed tree, made once for the suite, and only read it; a test that
// changed it would affect those after it.
class InstallTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    destdir = new test::TempDir;
    // DESTDIR is put in front of the prefix, so the files land in the temporary folder's usr
    // directory while the install still takes /usr as its prefix. The system's own /usr is not
    // written to.
    const auto result = test::run({CMAKE_COMMAND, "--install", TALVORIN_BUILD_DIR, "--prefix", "/usr"},
                                  {{"DESTDIR", destdir->path()}});
    ASSERT_EQ(result.status, 0) << result.out << result.err;
  }
  static void TearDownTestSuite() { delete destdir; }

  static std::string installed(const std::string& path) { return destdir->path() + "/usr/" + path; }
  // Run as the installed tree would be: its modules found from where the program is.
  static test::CommandResult run(const std::vector<std::string>& argv) {
    // TALVORIN_BACKEND_DIR is overridden so that a module folder set for the test run does not
    // reach the installed program. Leak detection is switched off because its reports would change
    // the exit status of a build with AddressSanitizer.
    return test::run(argv, {{"TALVORIN_BACKEND_DIR", ""}, {"ASAN_OPTIONS", "detect_leaks=0"}});
  }

  // Static because SetUpTestSuite and TearDownTestSuite run without a test object; it is valid
  // between those two calls.
  static inline test::TempDir* destdir = nullptr;
};

TEST_F(InstallTest, PutsEveryPieceWhereTheSystemLooks) {
  for (const std::string& path : std::vector<std::string>{"bin/talvorin", "bin/talvorin-convert", "lib/talvorin/backends/talvorin-pdf-layout.so",
        "lib/talvorin/backends/talvorin-pdf-pages.so", "share/talvorin/icon.ico",
        "share/applications/" + kAppId + ".desktop",
        "share/metainfo/" + kAppId + ".metainfo.xml",
        "share/icons/hicolor/scalable/apps/" + kAppId + ".svg"})
    EXPECT_TRUE(fs::is_regular_file(installed(path))) << path;
  // Each size is checked against the picture itself as well as its folder: for 48, the file under
  // 48x48/apps must be reported by identify as "48x48". A missing file fails too, as identify then
  // prints no size.
  for (int size : {16, 32, 48, 64, 128, 256}) {
    const std::string icon = "share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) + "/apps/" +
                             kAppId + ".png";
    const auto identified = test::run({"identify", "-format", "%wx%h", installed(icon)});
    EXPECT_EQ(identified.out, std::to_string(size) + "x" + std::to_string(size)) << icon;
  }
  // Nothing outside the prefix.
  for (const auto& entry : fs::directory_iterator(destdir->path())) EXPECT_EQ(entry.path().filename(), "usr");
}

TEST_F(InstallTest, MenuEntryAndMetadataPassTheValidators) {
  const std::string desktop = installed("share/applications/" + kAppId + ".desktop");
  const auto entry = test::run({"desktop-file-validate", desktop});
  EXPECT_EQ(entry.status, 0) << entry.out << entry.err;
  // The validator can print warnings or hints and still exit with 0, so its output has to be empty
  // as well.
  EXPECT_EQ(entry.out + entry.err, "");
  // With --no-net the result does not depend on reaching the links in the metadata; --strict makes
  // lesser findings than errors fail the validation too.
  const auto metainfo = test::run(
      {"appstreamcli", "validate", "--no-net", "--strict", installed("share/metainfo/" + kAppId + ".metainfo.xml")});
  EXPECT_EQ(metainfo.status, 0) << metainfo.out << metainfo.err;

  // A file manager offers the app for every kind it converts.
  const std::string text = test::read_file(desktop);
  // The semicolon is part of the search, so a type counts only where its name ends there: a longer
  // name that merely begins with "application/xml" would not match.
  for (const char* type : {"application/pdf", "image/jpeg", "image/png", "image/heif", "image/svg+xml", "text/plain",
                           "application/vnd.openxmlformats-officedocument.wordprocessingml.document", "text/html",
                           "text/markdown", "text/csv", "application/vnd.ms-excel", "application/json",
                           "application/xml"})
    EXPECT_NE(text.find(std::string(type) + ";"), std::string::npos) << type;
  // The newlines on both sides pin the whole line, so a TryExec line or an Exec line with further
  // arguments would not pass.
  EXPECT_NE(text.find("\nExec=talvorin %F\n"), std::string::npos);
  EXPECT_NE(text.find("\nIcon=" + kAppId + "\n"), std::string::npos);
}

TEST_F(InstallTest, TheInstalledConverterFindsItsModules) {
  const auto listed = run({installed("bin/talvorin-convert"), "--list-backends"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  // The newline after "available" makes it the end of the line, so a status with more text after
  // it fails.
  for (const char* name : {"pdf-pages", "pdf-layout", "markdown-converter", "process-info"})
    EXPECT_NE(listed.out.find(std::string(name) + ": available\n"), std::string::npos) << name << "\n" << listed.out;

  // Listing modules shows that they were found; converting a text file and reading the words back
  // from the PDF shows that they also work from the installed tree.
  test::TempDir work;
  const std::string input = work.write("note.txt", "Installed and working\n");
  const auto converted = run({installed("bin/talvorin-convert"), "-o", work.path(), input});
  EXPECT_EQ(converted.status, 0) << converted.out << converted.err;
  EXPECT_NE(test::pdf_text(work / "note.pdf").find("Installed and working"), std::string::npos);
}

TEST_F(InstallTest, TheMenuEntrysCommandStartsTheApp) {
  // The entry's command as a desktop runs it: found in PATH, %F replaced by the files.
  const std::string desktop = test::read_file(installed("share/applications/" + kAppId + ".desktop"));
  std::smatch exec;
  ASSERT_TRUE(std::regex_search(desktop, exec, std::regex("\nExec=([^\n]*)\n")));
  test::TempDir home, runtime;
  const std::string file = home.write("My File.pdf", "%PDF-1.4\n");
  const std::string command = std::regex_replace(exec[1].str(), std::regex("%F"), "\"$1\"");
  // The exec makes $! the process id of the app itself and not of a shell around it, which the
  // window search, the /proc lookup and the wait depend on. The window is looked for up to 400
  // times with 0.05 seconds between, some 20 seconds, and 90 is returned if none appears. After
  // ctrl+q, wait passes on the app's own exit status, so 0 means it closed normally.
  const std::string script = R"sh(
    eval "(exec )sh" + command + R"sh() &" ; app=$!
    title="TALVORIN - File to PDF Converter"
    for i in $(seq 400); do
      window=$(xdotool search --all --onlyvisible --pid $app --name "$title" 2>/dev/null | head -1)
      [ -n "$window" ] && break
      sleep 0.05
    done
    [ -n "$window" ] || { kill $app; echo "no window"; exit 90; }
    echo "program: $(readlink /proc/$app/exe)"
    xdotool windowfocus --sync "$window" key ctrl+q
    wait $app
  )sh";
  // The installed bin folder comes first in PATH, so the bare command name finds this copy before
  // one on the system. HOME and the runtime folder are fresh, and timeout ends the script after 60
  // seconds if the app does not quit.
  const auto result = test::run({"timeout", "60", "bash", "-c", script, "talvorin", file},
                                {{"PATH", installed("bin") + ":" + std::getenv("PATH")},
                                 {"HOME", home.path()},
                                 {"XDG_RUNTIME_DIR", runtime.path()},
                                 {"TALVORIN_BACKEND_DIR", ""},
                                 {"ASAN_OPTIONS", "detect_leaks=0"}});
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  // The path read from /proc proves that the installed program ran and not another of the same
  // name.
  EXPECT_NE(result.out.find("program: " + installed("bin/talvorin")), std::string::npos) << result.out;
}

}  // namespace
}  // namespace talvorin
