/*
 * Runs small shell children through run_quietly and checks its two kinds of answer: the exit
 * status of a child that ended by itself, and nothing for one that could not start, died of a
 * signal or overran its limit. The overrun test has the child leave a process behind and watches
 * /proc until it is gone.
 */
#include "library_installer/installer_commands.h"

#include <signal.h>

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "support/test_support.h"

namespace talvorin::library_installer {
namespace {

using namespace std::chrono_literals;

TEST(InstallerCommandsTest, GivesTheExitStatusOrNothing) {
  EXPECT_EQ(run_quietly({"sh", "-c", "exit 3"}), 3);
  EXPECT_EQ(run_quietly({"sh", "-c", "echo noise; echo more >&2; exit 0"}, 2s), 0);
  EXPECT_EQ(run_quietly({"talvorin-no-such-program"}), std::nullopt);
  EXPECT_EQ(run_quietly({"sh", "-c", "kill -TERM $$"}), std::nullopt);
  EXPECT_EQ(run_quietly({}), std::nullopt);
}

TEST(InstallerCommandsTest, AnOverrunStopsTheChildAndEverythingItStarted) {
  test::TempDir dir;
  const std::string pid_file = dir / "grandchild";
  const auto start = std::chrono::steady_clock::now();
  // $! is the pid of the sleep itself, so the file names a process that killing just the shell
  // would leave alive.
  EXPECT_EQ(run_quietly({"sh", "-c", "sleep 30 & echo $! > " + pid_file + "; wait"}, 300ms), std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  pid_t grandchild = 0;
  std::ifstream(pid_file) >> grandchild;
  ASSERT_GT(grandchild, 0);
  // Killed with its group: gone, or a zombie until init reaps it.
  const auto running = [&] {
    std::ifstream stat("/proc/" + std::to_string(grandchild) + "/stat");
    std::string pid, name, state;
    return bool(stat >> pid >> name >> state) && state != "Z";
  };
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (running() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(running());
}

}  // namespace
}  // namespace talvorin::library_installer
