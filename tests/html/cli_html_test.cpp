// talvorin-convert with the HTML renderers: what runs, what it leaves behind, and
// how a Chromium that cannot start is told.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "html/html_test_support.h"
#include "support/test_support.h"

namespace talvorin {
namespace {

using test::TempDir;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kMark = "TALVORIN_TEST_MARK";

class CliHtmlTest : public testing::Test {
 protected:
  std::map<std::string, std::string> env(const test::BackendDir& dir) const {
    return {{"TALVORIN_BACKEND_DIR", dir.path()}, {kMark, mark}};
  }
  std::vector<std::string> cli(std::vector<std::string> args) const {
    args.insert(args.begin(), test::built_program("talvorin-convert"));
    return args;
  }
  // Waits up to `limit` for the run's processes to be gone; what is left.
  std::vector<std::string> left_after(std::chrono::seconds limit) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    auto left = test::processes_marked(kMark, mark);
    while (!left.empty() && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(100ms);
      left = test::processes_marked(kMark, mark);
    }
    return left;
  }
  // Waits until a process of the run with this name runs.
  bool wait_for_process(const std::string& name) const {
    for (int i = 0; i < 200; ++i) {
      for (const auto& p : test::processes_marked(kMark, mark))
        if (p.find(name) != std::string::npos) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }
  std::string testing_join(const std::vector<std::string>& v) const {
    std::string s;
    for (const auto& x : v) s += x + "\n";
    return s;
  }
  // A run with Chromium alone, its profile folder in temp.
  std::map<std::string, std::string> chromium_env() const {
    auto environment = env(chromium);
    environment["TMPDIR"] = temp.path();
    return environment;
  }
  // A page that never finishes loading: its image is a FIFO nobody writes to.
  std::string never_loading_page() const {
    ::mkfifo((in / "never.png").c_str(), 0600);
    return in.write("loading.html", "<h1>Loading</h1><img src='never.png'>");
  }

  const std::string mark = test::unique_mark();
  TempDir in, out;
  test::BackendDir chromium{{"html-renderer"}};
  TempDir temp;  // where Chromium's profile folder goes
};

// Gone before the exit returns: looked at the moment the program has ended.
TEST_F(CliHtmlTest, NoChromiumOrWkhtmltopdfRemainsAfterANormalExit) {
  const std::string page = in.write("page.html", "<h1>Page</h1>");
  auto r = test::run(cli({"-o", out.path(), page}), chromium_env());
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(testing_join(test::processes_marked(kMark, mark)), "");
  EXPECT_TRUE(temp.files().empty()) << "Chromium's files are left: " << testing_join(temp.files());

  test::BackendDir wkhtmltopdf({"html-command-renderer"});
  r = test::run(cli({"-o", out.path(), page}), env(wkhtmltopdf));
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(testing_join(test::processes_marked(kMark, mark)), "");
}

TEST_F(CliHtmlTest, NothingRemainsAfterTheQuickExitWhileAPageLoads) {
  const std::string page = in.write("page.html", "<h1>Page</h1>");
  const auto r = test::run({TALVORIN_QUICK_EXIT, page, never_loading_page(), out.path()}, chromium_env());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "quitting\n");
  EXPECT_EQ(testing_join(test::processes_marked(kMark, mark)), "");
  EXPECT_TRUE(temp.files().empty()) << "Chromium's files are left: " << testing_join(temp.files());
}

TEST_F(CliHtmlTest, NothingRemainsWhenTheCliIsKilledWhileChromiumWorks) {
  test::Started run(cli({"-o", out.path(), never_loading_page()}), chromium_env());
  ASSERT_TRUE(wait_for_process("chrom"));
  std::this_thread::sleep_for(1s);  // renderers started too
  ::kill(run.pid(), SIGKILL);
  run.wait();
  const auto left = left_after(5s);
  EXPECT_TRUE(left.empty()) << testing_join(left);

  // The profile folder of the killed run goes with the next run's Chromium.
  ASSERT_EQ(temp.files().size(), 1u);
  const std::string next = in.write("next.html", "<p>next</p>");
  auto r = test::run(cli({"-o", out.path(), next}), chromium_env());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(temp.files().empty()) << testing_join(temp.files());
}

TEST_F(CliHtmlTest, CtrlCEndsTheRunAndLeavesNothing) {
  test::Started run(cli({"-o", out.path(), never_loading_page()}), chromium_env());
  ASSERT_TRUE(wait_for_process("chrom"));
  ::kill(run.pid(), SIGINT);
  EXPECT_EQ(run.wait(), 128 + SIGINT);
  EXPECT_EQ(testing_join(test::processes_marked(kMark, mark)), "");
  EXPECT_TRUE(temp.files().empty()) << testing_join(temp.files());
  EXPECT_TRUE(out.files().empty()) << "an unfinished output is left: " << testing_join(out.files());
}

TEST_F(CliHtmlTest, NothingRemainsWhenTheCliIsKilledWhileWkhtmltopdfWorks) {
  test::BackendDir wkhtmltopdf({"html-command-renderer"});
  ::mkfifo((in / "never.png").c_str(), 0600);
  const std::string page = in.write("loading.html", "<h1>Loading</h1><img src='file://" + (in / "never.png") + "'>");
  test::Started run(cli({"-o", out.path(), page}), env(wkhtmltopdf));
  ASSERT_TRUE(wait_for_process("wkhtmltopdf"));
  ::kill(run.pid(), SIGKILL);
  run.wait();
  const auto left = left_after(5s);
  EXPECT_TRUE(left.empty()) << testing_join(left);
}

// Chromium starts as a run begins, beside its first file, when a file of the run
// prints through it, and only then. Stopped during that start, the run leaves nothing.
TEST_F(CliHtmlTest, ARunStartsChromiumBesideItsFirstFileOnlyWhenAFileNeedsIt) {
  test::BackendDir dir({"html-renderer", "pdf-layout"});
  auto environment = env(dir);
  environment["TMPDIR"] = temp.path();
  const std::string page = in.write("page.html", "<h1>Page</h1>");
  const std::string notes = in.write("notes.txt", "notes");
  struct Case {
    std::string second;
    bool chromium;
    int signal;
  };
  for (const Case& c : {Case{page, true, SIGINT}, Case{notes, false, SIGINT}, Case{page, true, SIGKILL}}) {
    SCOPED_TRACE(c.second + " stopped by signal " + std::to_string(c.signal));
    // The first file never finishes: opening a FIFO nobody writes to blocks.
    const std::string stuck = in / "stuck.txt";
    ASSERT_EQ(::mkfifo(stuck.c_str(), 0600), 0);
    TempDir target;
    test::Started run(cli({"-j", "1", "-o", target.path(), stuck, c.second}), environment);
    // Its output's name is taken once it converts, after the run's start.
    for (int i = 0; i < 200 && target.files().empty(); ++i) std::this_thread::sleep_for(50ms);
    ASSERT_FALSE(target.files().empty());
    bool chromium = false;
    for (const auto& p : test::processes_marked(kMark, mark)) chromium = chromium || p.find("chrom") != std::string::npos;
    EXPECT_EQ(chromium, c.chromium);

    ::kill(run.pid(), c.signal);
    run.wait();
    const auto left = left_after(5s);
    EXPECT_TRUE(left.empty()) << testing_join(left);
    // A killed run's profile folder goes with the next run's Chromium.
    if (c.signal == SIGINT) EXPECT_TRUE(temp.files().empty()) << testing_join(temp.files());
    fs::remove(stuck);
  }
}

// A Chromium that ends as it starts: the early start fails, and so does every page's
// own try; the page is set as text, as without Chromium.
TEST_F(CliHtmlTest, AChromiumThatEndsAtOnceLeavesThePageToTheNextRoute) {
  test::BackendDir dir({"html-renderer", "pdf-layout"});
  auto environment = env(dir);
  environment["TMPDIR"] = temp.path();
  environment["TALVORIN_CHROMIUM"] = "/bin/false";
  const std::string page = in.write("page.html", "<h1>Fallback page</h1>");
  const auto r = test::run(cli({"-j", "2", "-o", out.path(), in.write("notes.txt", "notes"), page}), environment);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(test::pdf_text(out / "page.pdf").find("Fallback page"), std::string::npos);
  EXPECT_EQ(testing_join(test::processes_marked(kMark, mark)), "");
  EXPECT_TRUE(temp.files().empty()) << testing_join(temp.files());
}

TEST_F(CliHtmlTest, AChromiumThatCannotStartIsUnavailableWithTheLoadersText) {
  auto environment = env(chromium);
  environment["TALVORIN_CHROMIUM"] = TALVORIN_FAKE_CHROMIUM;
  auto r = test::run(cli({"--list-backends"}), environment);
  EXPECT_NE(r.out.find("html-renderer: unavailable: Chromium cannot start: "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("libtalvorin-test-gtk.so.0: cannot open shared object file"), std::string::npos) << r.out;

  // Its text names GTK: the HTML message explains that instead of the install hint.
  const std::string page = in.write("page.html", "<h1>Page</h1>");
  r = test::run(cli({"-o", out.path(), page}), environment);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("is required for HTML conversion.\n\nchromium requires GTK+ runtime libraries"),
            std::string::npos)
      << r.out;
}

TEST_F(CliHtmlTest, AMissingChromiumIsUnavailable) {
  auto environment = env(chromium);
  environment["TALVORIN_CHROMIUM"] = in / "no-such-chromium";
  const auto r = test::run(cli({"--list-backends"}), environment);
  EXPECT_NE(r.out.find("html-renderer: unavailable: Chromium not found at " + (in / "no-such-chromium")),
            std::string::npos)
      << r.out;
}

}  // namespace
}  // namespace talvorin
