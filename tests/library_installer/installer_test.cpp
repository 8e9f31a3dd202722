/*
 * Checks how an installation command is chosen, which package names may reach it, and how its runs
 * are reported, serialised and ended. A name passes the allow-list first, then becomes the last
 * argument of either the apt-get command or the one in TALVORIN_INSTALLER, and the exit status
 * decides the outcome. Most tests put a fake installer in that variable and read back its log; one
 * simulates with the real apt-get, and the last runs this test program a second time and kills it.
 */
#include "library_installer/installer.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "library_installer/installer_commands.h"
#include "support/fake_installer.h"
#include "support/test_support.h"

namespace talvorin::library_installer {
namespace {

using namespace std::chrono_literals;
using test::FakeInstaller;
using Outcome = InstallResult::Outcome;

TEST(InstallCommandTest, AptAsRootThroughPkexecOtherwiseAndNeverAPasswordPromptWhenSilent) {
  const std::vector<std::string> apt = {"/usr/bin/env", "DEBIAN_FRONTEND=noninteractive", "apt-get", "install",
                                        "-y", "-q", "--"};
  const auto with = [&](std::vector<std::string> front) {
    front.insert(front.end(), apt.begin(), apt.end());
    return front;
  };
  struct Case {
    Prompt prompt;
    bool root, sudo_without_password;
    std::optional<std::vector<std::string>> command;
    bool sudo_asked;
  };
  // Root needs no helper and a user who may be prompted gets pkexec, so sudo is probed just in the
  // silent, non-root cases. With a silent prompt and sudo that would want a password, the answer
  // is no command at all.
  const std::vector<Case> cases = {
      {Prompt::Allowed, true, false, apt, false},
      {Prompt::Never, true, false, apt, false},
      {Prompt::Allowed, false, true, with({"pkexec"}), false},
      {Prompt::Never, false, true, with({"sudo", "-n"}), true},
      {Prompt::Never, false, false, std::nullopt, true},  // would have to ask: nothing runs
  };
  for (const Case& c : cases) {
    bool asked = false;
    // The callback stands for the sudo probe and records that it was called, because a probe
    // starts a process and must not happen where its answer is not needed.
    const auto command = apt_install_command(c.prompt, c.root, [&] {
      asked = true;
      return c.sudo_without_password;
    });
    EXPECT_EQ(command, c.command) << c.root << c.sudo_without_password;
    EXPECT_EQ(asked, c.sudo_asked) << c.root << c.sudo_without_password;
  }
}

// The real apt-get takes our command line; simulated, it changes nothing on the machine.
TEST(InstallCommandTest, TheRealAptGetTakesTheCommandLine) {
  // Dereferencing the optional is sound here: for root the command exists whatever the probe would
  // say.
  std::vector<std::string> command = *apt_install_command(Prompt::Allowed, true, [] { return false; });
  // The command ends in "--", after which everything counts as a package name. The option
  // therefore goes right behind "install", while the package is appended at the end.
  command.insert(std::find(command.begin(), command.end(), "install") + 1, "--simulate");
  command.push_back("libzip4");  // scripts/deps brings it
  EXPECT_EQ(run_quietly(command, 120s), 0);
  command.back() = "talvorin-no-such-package";
  // apt-get exits with 100 on an error, so this also shows that the status arrives unchanged and
  // that the name was really looked up.
  EXPECT_EQ(run_quietly(command, 120s), 100);
}

TEST(InstallCommandTest, TheEnvironmentPutsAnotherInstallerInItsPlace) {
  // The value is split at blanks, and the leading, doubled and trailing ones yield no empty
  // arguments. It replaces the whole command for both prompt kinds, with no pkexec or sudo in
  // front.
  test::ScopedEnv env("TALVORIN_INSTALLER", "  /opt/fake   --quiet ");
  for (Prompt prompt : {Prompt::Allowed, Prompt::Never})
    EXPECT_EQ(install_command(prompt), (std::vector<std::string>{"/opt/fake", "--quiet"}));
}

TEST(InstallablePackageTest, OnlyDebianNamesOfOurOwnPackages) {
  for (const char* ours : {"libzip4", "libqpdf29", "libpangocairo-1.0-0", "libcmark-gfm-extensions0.29.0.gfm.6",
                           "chromium", "libpoppler-cpp0v5"})
    EXPECT_TRUE(is_installable_package(ours)) << ours;
  // The refusals cover packages outside the list, a back-end's name in place of its package,
  // capitals, blanks, shell characters, options, a release suffix and names too short.
  for (const char* other : {"libfoo", "antiword", "docx-reader", "LIBZIP4", "libzip4 ", "lib zip4", "libzip4;true",
                            "-libzip4", "--help", "libzip4/stable", "", "a"})
    EXPECT_FALSE(is_installable_package(other)) << other;
}

TEST(InstallerTest, InstallsOnePackageAsOneArgumentAndReportsTheExitStatus) {
  FakeInstaller installer;
  installer.answer("libcsv3", "fail");
  EXPECT_TRUE(install_library("libzip4"));
  EXPECT_FALSE(install_library("libcsv3"));
  EXPECT_EQ(installer.log(), (std::vector<std::string>{"start 1 libzip4", "end libzip4", "start 1 libcsv3",
                                                       "end libcsv3"}));

  // A failure in the middle does not stop the rest: libcsv3 fails, yet libheif1 is still
  // installed. The map is sorted by name, so the order of the runs has to be read from the log of
  // the fake.
  const std::map<std::string, bool> results = install_libraries({"libxml2", "libcsv3", "libheif1"}, Prompt::Never);
  EXPECT_EQ(results, (std::map<std::string, bool>{{"libxml2", true}, {"libcsv3", false}, {"libheif1", true}}));
  // installed() lists what was asked for, failures included, which is why libcsv3 appears twice
  // although it failed both times.
  EXPECT_EQ(installer.installed(),
            (std::vector<std::string>{"libzip4", "libcsv3", "libxml2", "libcsv3", "libheif1"}));
}

TEST(InstallerTest, AnInstallerThatCannotStartOrOverrunsIsAnError) {
  {
    test::ScopedEnv env("TALVORIN_INSTALLER", "/talvorin/no/such/installer");
    const InstallResult result = install_package("libzip4", Prompt::Allowed, 10s);
    EXPECT_EQ(result.outcome, Outcome::Error);
    // The message carries the program and the system's reason, so a missing installer can be told
    // from one that ran and failed.
    EXPECT_EQ(result.error, "/talvorin/no/such/installer: No such file or directory");
    EXPECT_FALSE(install_library("libzip4"));
  }
  FakeInstaller installer;
  installer.answer("libzip4", "hang");
  const auto start = std::chrono::steady_clock::now();
  const InstallResult result = install_package("libzip4", Prompt::Allowed, 1s);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_EQ(result.outcome, Outcome::Error);
  EXPECT_EQ(result.error, "timed out after 1 seconds");
  // An installation after the overrun still succeeds, so the timed-out run holds nothing that
  // would block the next one.
  EXPECT_EQ(install_package("libcsv3", Prompt::Allowed, 10s).outcome, Outcome::Installed);
}

TEST(InstallerTest, ANameThatIsNotOneOfOursNeverReachesTheInstaller) {
  FakeInstaller installer;
  test::TempDir dir;
  const std::string marker = dir / "touched";
  // Two names in one string, shell syntax and options are tried in turn. If a shell ever saw the
  // second or third, the marker file would appear.
  for (const std::string& name : {std::string("libzip4 libcsv3"), "libzip4;touch " + marker, "$(touch " + marker + ")",
                                  std::string("-oAPT::Get::Assume-Yes=1"), std::string("--reinstall"),
                                  std::string("libfoo"), std::string("")}) {
    const InstallResult result = install_package(name, Prompt::Allowed);
    EXPECT_EQ(result.outcome, Outcome::Error) << name;
    EXPECT_EQ(result.error, "not a package of a TALVORIN back-end") << name;
    EXPECT_FALSE(install_library(name)) << name;
    // Even a refused name has its entry in the result; at() would throw if it were left out.
    EXPECT_FALSE(install_libraries({name}).at(name)) << name;
  }
  EXPECT_TRUE(installer.log().empty());
  EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(InstallerTest, TwoInstallationsNeverRunAtOnce) {
  FakeInstaller installer;
  // Slow answers stretch each run, so that two installers working side by side would mix their
  // lines in the log.
  for (const char* package : {"libzip4", "libcsv3", "libxml2", "libheif1"}) installer.answer(package, "slow");
  std::thread first([] { install_libraries({"libzip4", "libcsv3"}, Prompt::Never); });
  std::thread second([] { install_libraries({"libxml2", "libheif1"}, Prompt::Allowed); });
  first.join();
  second.join();
  const std::vector<std::string> log = installer.log();
  // Four packages give a start and an end line each, hence eight. Which thread goes first is left
  // open; the log must just read as pairs, so "start 1 libxml2" has to be followed by "end
  // libxml2".
  ASSERT_EQ(log.size(), 8u);
  for (std::size_t i = 0; i < log.size(); i += 2) {
    const std::string package = log[i].substr(log[i].rfind(' ') + 1);
    EXPECT_EQ(log[i], "start 1 " + package);
    EXPECT_EQ(log[i + 1], "end " + package) << "another installer started while " << package << " was installing";
  }
}

// Run by the test below in a process of its own, which it then kills. The installer
// comes by another name: every test program starts with none.
TEST(InstallerTest, DISABLED_InstallsForTheTestBelow) {
  const char* installer = std::getenv("TALVORIN_TEST_INSTALLER");
  ASSERT_TRUE(installer);
  test::ScopedEnv env("TALVORIN_INSTALLER", installer);
  install_library("libzip4");
}

TEST(InstallerTest, AnInstallerStillRunningEndsWithTheApplication) {
  test::TempDir dir;
  const std::string pid_file = dir / "pid";
  // exec keeps the process id, so the pid written by the shell is also that of the sleep that must
  // end.
  const std::string script = dir.write("installer", "#!/bin/sh\necho $$ > " + pid_file + "\nexec sleep 600\n");
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  // /proc/self/exe is this test program, started again with a filter that picks just the disabled
  // test. The script's path travels in the extra environment variable.
  test::SpawnArguments app({"/proc/self/exe", "--gtest_also_run_disabled_tests",
                            "--gtest_filter=InstallerTest.DISABLED_InstallsForTheTestBelow"},
                           {{"TALVORIN_TEST_INSTALLER", script}});
  pid_t app_pid = 0;
  ASSERT_EQ(::posix_spawn(&app_pid, "/proc/self/exe", nullptr, nullptr, app.argv(), app.envp()), 0);
  pid_t installer = 0;
  // The file may not exist yet or may still be empty; reading then leaves the pid at zero and the
  // loop tries again. The kill comes after it, because killing earlier could hit an application
  // that has no installer yet.
  for (auto end = std::chrono::steady_clock::now() + 30s; !installer && std::chrono::steady_clock::now() < end;) {
    std::this_thread::sleep_for(10ms);
    std::ifstream(pid_file) >> installer;
  }
  ::kill(app_pid, SIGKILL);
  ::waitpid(app_pid, nullptr, 0);
  ASSERT_GT(installer, 0) << "the installer never started";
  // The installer is no child of this process and cannot be waited for, so /proc is asked instead;
  // a zombie counts as ended.
  const auto running = [&] {
    std::ifstream stat("/proc/" + std::to_string(installer) + "/stat");
    std::string pid, name, state;
    return bool(stat >> pid >> name >> state) && state != "Z";
  };
  for (auto end = std::chrono::steady_clock::now() + 5s; running() && std::chrono::steady_clock::now() < end;)
    std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(running());
}

}  // namespace
}  // namespace talvorin::library_installer
