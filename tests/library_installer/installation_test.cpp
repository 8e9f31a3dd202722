/*
 * Tests the installing of missing system packages, with a fake installer standing in for the real
 * one. There are two ways in: the start-up installation looks through a back-end folder, works on
 * a thread and hands its results to a callback, while run_installation goes through a given list,
 * reports to a progress view and returns how many packages succeeded. Environment variables choose
 * the installer and the package query. The last tests pass a hook that loads a newly installed
 * module into a registry already in use.
 */
#include "library_installer/installation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>

#include "converter/messages.h"
#include "converter/pdf_converter.h"
#include "support/fake_installer.h"
#include "support/installable_backends.h"
#include "support/test_support.h"

namespace talvorin::library_installer {
namespace {

using namespace std::chrono_literals;
using test::FakeInstaller;
using test::ScopedEnv;
using Results = std::map<std::string, bool>;

// A back-end folder with every installable back-end present but those given, which
// are absent or present and failing.
class StartUpTest : public testing::Test {
 protected:
  // Has to be called before start_up, because dir begins without back-ends and start_up looks at
  // what it holds at that moment.
  void fill(const std::set<std::string>& absent, const std::set<std::string>& failing = {}) {
    test::add_installable_backends(dir, absent, failing);
  }

  // Starts the start-up installation; its results once it has ended, or none when it
  // started no thread. How long the caller was held is kept in blocked.
  std::optional<Results> start_up() {
    // A promise cannot be copied, so it is shared: copies of the callback can then hold it, and it
    // lives as long as the last of them.
    auto done = std::make_shared<std::promise<Results>>();
    auto ended = done->get_future();
    const auto start = std::chrono::steady_clock::now();
    const bool started = start_silent_installation(dir.path(), {}, [done](const Results& r) { done->set_value(r); });
    // Taken as soon as the call returns, so it covers only the work done on the caller's thread
    // and not the installation itself.
    blocked = std::chrono::steady_clock::now() - start;
    // Without a thread nobody fulfils the promise, and waiting would use up the whole 30 seconds.
    // The empty optional also keeps "nothing started" apart from an empty set of results.
    if (!started) return std::nullopt;
    EXPECT_EQ(ended.wait_for(30s), std::future_status::ready);
    return ended.get();
  }

  FakeInstaller installer;
  test::BackendDir dir{std::vector<std::string>{}};
  std::chrono::steady_clock::duration blocked{};
};

TEST_F(StartUpTest, AllPresentStartsNothing) {
  fill({});
  EXPECT_EQ(get_all_missing_libraries(dir.path()), std::vector<std::string>{});
  EXPECT_EQ(start_up(), std::nullopt);
  EXPECT_TRUE(installer.log().empty());
}

TEST_F(StartUpTest, InstallsTheMissingRasterizerSilentlyThoughNoConverterUsesIt) {
  fill({"pdf-rasterizer"});
  EXPECT_EQ(start_up(), (Results{{"libpoppler-cpp0v5", true}}));
  EXPECT_EQ(installer.log(), (std::vector<std::string>{"start 1 libpoppler-cpp0v5", "end libpoppler-cpp0v5"}));
}

TEST_F(StartUpTest, InstallsEveryMissingOneInTableOrderAndSwallowsFailures) {
  fill({"docx-reader", "heif-codec", "process-info"});
  // The failure is put in the middle to show that procps is still tried after it.
  installer.answer("libheif1", "fail");
  EXPECT_EQ(start_up(), (Results{{"libzip4", true}, {"libheif1", false}, {"procps", true}}));
  // The results are a map sorted by name and cannot show the order, so the fake's own list does.
  // It holds the packages asked for, including libheif1, which failed.
  EXPECT_EQ(installer.installed(), (std::vector<std::string>{"libzip4", "libheif1", "procps"}));
}

TEST_F(StartUpTest, APresentModuleThatFailsToLoadIsInstalledOnlyWhenItsPackageIsNot) {
  fill({}, {"pdf-rasterizer"});
  {
    // The commands true and false serve as the query: they ignore their arguments, and their exit
    // status says installed or not installed. The inner block ends the first setting before the
    // second is made.
    ScopedEnv query("TALVORIN_PACKAGE_QUERY", "true");
    EXPECT_EQ(start_up(), std::nullopt);
  }
  ScopedEnv query("TALVORIN_PACKAGE_QUERY", "false");
  EXPECT_EQ(start_up(), (Results{{"libpoppler-cpp0v5", true}}));
  EXPECT_EQ(installer.installed(), std::vector<std::string>{"libpoppler-cpp0v5"});
}

TEST_F(StartUpTest, AQueryThatHangsCountsAsNotInstalledAfterFiveSeconds) {
  fill({}, {"pdf-rasterizer"});
  test::TempDir scripts;
  // With exec the sleep takes the place of the shell, so stopping the script's process stops the
  // sleep too and leaves no child behind.
  const std::string hang = scripts.write("hang", "#!/bin/sh\nexec sleep 60\n");
  std::filesystem::permissions(hang, std::filesystem::perms::owner_all);
  ScopedEnv query("TALVORIN_PACKAGE_QUERY", hang);
  EXPECT_EQ(start_up(), (Results{{"libpoppler-cpp0v5", true}}));
  // At least 5 seconds in blocked shows that the query runs on the caller's thread before the
  // installation starts. The upper bound leaves 3 seconds of slack, far below the script's 60.
  EXPECT_GE(blocked, 5s);
  EXPECT_LT(blocked, 8s);
}

// What the progress dialog is told, in order.
class RecordingProgressView : public InstallProgressView {
 public:
  std::vector<std::string> events;
  void set_gauge(int value) override { events.push_back("gauge " + std::to_string(value)); }
  void set_progress_text(const std::string& text) override { events.push_back("progress " + text); }
  void set_status_text(const std::string& text) override { events.push_back("status " + text); }
  // The icon is folded into the text, so a warning box reads "finish Title (warning): text" and
  // differs from a plain one in the comparison.
  void finish(const Box& box) override {
    events.push_back("finish " + box.title + (box.icon == Icon::Warning ? " (warning): " : ": ") + box.text);
  }
};

TEST(InstallationTest, OnePackageGoesStraightToTheEnd) {
  FakeInstaller installer;
  RecordingProgressView view;
  EXPECT_EQ(run_installation({"libzip4"}, view), 1u);
  EXPECT_EQ(view.events, (std::vector<std::string>{
                             "gauge 100",
                             "progress Installing libzip4... (1/1)",
                             "status ✓ libzip4 installed successfully",
                             "gauge 100",
                             "progress All libraries installed successfully!",
                             "status Installed 1 out of 1 libraries",
                             "finish Installation Complete: Successfully installed 1 library/libraries!\n\n"
                             "Please restart the application or try converting again.",
                         }));
}

TEST(InstallationTest, ThreePackagesOfWhichTheSecondFails) {
  FakeInstaller installer;
  installer.answer("libcsv3", "fail");
  RecordingProgressView view;
  // The gauge is the package's number times 100 over the total, rounded down: 33, 66 and 100 for
  // three. It is set before the package is installed, so it shows 100 while the last one is still
  // running. The closing command names all three packages, not just the one that failed.
  EXPECT_EQ(run_installation({"libzip4", "libcsv3", "libxml2"}, view), 2u);
  EXPECT_EQ(view.events,
            (std::vector<std::string>{
                "gauge 33",
                "progress Installing libzip4... (1/3)",
                "status ✓ libzip4 installed successfully",
                "gauge 66",
                "progress Installing libcsv3... (2/3)",
                "status ✗ Failed to install libcsv3",
                "gauge 100",
                "progress Installing libxml2... (3/3)",
                "status ✓ libxml2 installed successfully",
                "gauge 100",
                "progress Installation completed with errors",
                "status Installed 2 out of 3 libraries. Some installations failed.",
                "finish Installation Incomplete (warning): Installed 2 out of 3 libraries.\n\n"
                "Some installations failed. Please check the error messages above.\n"
                "You may need to install them manually using:\napt-get install libzip4 libcsv3 libxml2",
            }));
}

TEST(InstallationTest, AHangingInstallerIsStoppedAtTheLimitAndTheNextPackageStarts) {
  FakeInstaller installer;
  installer.answer("libzip4", "hang");
  RecordingProgressView view;
  const auto start = std::chrono::steady_clock::now();
  // The limit of 1 second applies to each package, not to the whole list, so libcsv3 still gets
  // its turn.
  EXPECT_EQ(run_installation({"libzip4", "libcsv3"}, view, 1s), 1u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  // Each package adds three events, gauge, progress and status, so index 2 is the first package's
  // status and index 5 the second's.
  EXPECT_EQ(view.events[2], "status ✗ Error installing libzip4: timed out after 1 seconds");
  EXPECT_EQ(view.events[5], "status ✓ libcsv3 installed successfully");
  EXPECT_EQ(installer.installed(), (std::vector<std::string>{"libzip4", "libcsv3"}));
}

TEST(InstallationTest, AnInstallerThatCannotStartIsAnErrorOfEachPackage) {
  ScopedEnv env("TALVORIN_INSTALLER", "/talvorin/no/such/installer");
  RecordingProgressView view;
  EXPECT_EQ(run_installation({"libzip4"}, view), 0u);
  EXPECT_EQ(view.events[2], "status ✗ Error installing libzip4: /talvorin/no/such/installer: No such file or directory");
  // With a single package, index 5 is the closing status: three events for the package, then the
  // final gauge, progress and status.
  EXPECT_EQ(view.events[5], "status Installed 0 out of 1 libraries. Some installations failed.");
}

// The real layout back-end, missing when the engine loaded: once its package is
// installed the next conversion uses it, while the registry is in use.
TEST(InstallationTest, AnInstalledBackEndServesTheNextConversionWithoutARestart) {
  FakeInstaller installer;
  test::BackendDir dir({"pdf-pages"});
  const std::string layout_module = test::built_backend_dir() + "/talvorin-pdf-layout.so";
  // Installing this package in the fake puts the real module into dir. The registry below is made
  // before that happens, so it starts without the layout back-end.
  installer.brings("libpangocairo-1.0-0", layout_module, dir.path() + "/talvorin-pdf-layout.so");
  auto registry = std::make_shared<BackendRegistry>(dir.path());
  PDFConverter converter(registry);
  test::TempDir in, out;
  const std::string text = in.write("notes.txt", "Installed while running.\n");
  try {
    converter.convert_to_pdf(text, out.path());
    // FAIL returns from the test, so the handler below sees only what the conversion throws.
    FAIL() << "converted without the layout back-end";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("apt-get install libpangocairo-1.0-0"), std::string::npos) << e.what();
  }

  RecordingProgressView view;
  // The hook from load_into runs once a package is installed and loads its module into the
  // registry that the converter already holds, which is why the same converter succeeds below.
  EXPECT_EQ(run_installation({"libpangocairo-1.0-0"}, view, kInstallLimit, load_into(registry)), 1u);
  EXPECT_TRUE(registry->available("pdf-layout"));
  const std::string pdf = converter.convert_to_pdf(text, out.path());
  EXPECT_NE(test::pdf_text(pdf).find("Installed while running."), std::string::npos);
}

TEST(InstallationTest, AFailedInstallLoadsNothing) {
  FakeInstaller installer;
  installer.answer("libpangocairo-1.0-0", "fail");
  test::BackendDir dir(std::vector<std::string>{});
  auto registry = std::make_shared<BackendRegistry>(dir.path());
  // Added after the registry was made, so only the hook could bring it in; its absence afterwards
  // shows that a failed package does not trigger loading.
  dir.add("pdf-layout", test::built_backend_dir() + "/talvorin-pdf-layout.so");  // would load if asked
  RecordingProgressView view;
  run_installation({"libpangocairo-1.0-0"}, view, kInstallLimit, load_into(registry));
  EXPECT_FALSE(registry->available("pdf-layout"));
}

}  // namespace
}  // namespace talvorin::library_installer
