/*
 * Exercises the lock file that holds the id of the running instance. Most tests put something at
 * the lock's path, call check_and_create and compare its answer, the ownership and what is left on
 * disk. Forked children supply what one process cannot: an id that is no longer in use, a second
 * start while the owner runs, and a real process exit. The children leave through _exit, except
 * where the exit handlers are what is tested.
 */
#include "app/instance_lock.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "support/test_support.h"

namespace talvorin::app {
namespace {

namespace fs = std::filesystem;
using Answer = InstanceLock::Answer;

std::string own_id() { return std::to_string(::getpid()); }

// The id of a process that has ended and been reaped.
std::string gone_id() {
  // Reaping the child matters: an ended but unreaped process still answers to kill() and would
  // pass for a running owner.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return std::to_string(child);
}

struct Found {
  const char* name;
  std::string content;  // what the lock file holds before the start
  Answer answer;
};

class LockFileFoundTest : public testing::TestWithParam<Found> {};

TEST_P(LockFileFoundTest, TakesItOverOnlyWhenNoOwnerRuns) {
  const Found& found = GetParam();
  test::TempDir tmp;
  const std::string path = tmp.write(InstanceLock::kFileName, found.content);
  InstanceLock lock;
  EXPECT_EQ(lock.check_and_create(tmp.path()), found.answer);
  EXPECT_EQ(lock.path(), path);
  if (found.answer == Answer::MayStart) {
    EXPECT_TRUE(lock.owned());
    // A stale file is written over whole: nothing of its earlier content may remain behind the new
    // id.
    EXPECT_EQ(test::read_file(path), own_id());
  } else {
    EXPECT_FALSE(lock.owned());
    EXPECT_EQ(test::read_file(path), found.content);  // left as it was
    // release on a lock that was refused must not remove the other instance's file.
    lock.release();
    EXPECT_TRUE(fs::exists(path));
  }
}

// An empty or blank file counts as held, while text that is not entirely a positive process id
// counts as stale: "12ab" is not read as 12. The ids are made in this same process when the tests
// are registered, so OwnId is the id check_and_create itself runs under.
INSTANTIATE_TEST_SUITE_P(
    Cases, LockFileFoundTest,
    testing::Values(Found{"StaleId", gone_id(), Answer::MayStart},
                    Found{"StaleIdWithLineEnd", gone_id() + "\n", Answer::MayStart},
                    Found{"NotANumber", "talvorin\n", Answer::MayStart},
                    Found{"NumberAndText", "12ab", Answer::MayStart},
                    Found{"Empty", "", Answer::AnotherInstance},
                    Found{"OnlyBlanks", " \n\t ", Answer::AnotherInstance},
                    // Process 1 always runs, and belongs to another program.
                    Found{"RunningIdOfAnotherProgram", "1", Answer::AnotherInstance},
                    Found{"RunningIdInBlanks", "  1\n", Answer::AnotherInstance},
                    // kill() with 0 or -1 would test a whole process group or every process.
                    Found{"ZeroIsNoProcess", "0", Answer::MayStart},
                    Found{"NegativeIsNoProcess", "-1", Answer::MayStart},
                    Found{"BeyondAnyProcessId", "99999999999999", Answer::MayStart},
                    // Written by an earlier process that had this id and is gone.
                    Found{"OwnId", own_id(), Answer::MayStart},
                    Found{"FarTooLong", std::string(5000, '7'), Answer::MayStart}),
    [](const testing::TestParamInfo<Found>& info) { return info.param.name; });

TEST(InstanceLockTest, MakesTheFileWithTheIdOnlyForItsOwnerAndRemovesIt) {
  test::TempDir tmp;
  InstanceLock lock;
  ASSERT_EQ(lock.check_and_create(tmp.path()), Answer::MayStart);
  const std::string path = tmp / InstanceLock::kFileName;
  EXPECT_EQ(test::read_file(path), own_id());  // no sign, no line end
  struct stat st {};
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A second start finds a running owner: this very process, but not as this lock.
  const pid_t child = ::fork();
  // The child has another id, finds the parent's in the file and must be turned away. _exit skips
  // the destructors, so the child's copy of the parent's lock cannot remove the file.
  if (child == 0) {
    InstanceLock other;
    ::_exit(other.check_and_create(tmp.path()) == Answer::AnotherInstance ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(test::read_file(path), own_id());

  lock.release();
  EXPECT_FALSE(fs::exists(path));
  EXPECT_FALSE(lock.owned());
  lock.release();  // nothing left to do
}

TEST(InstanceLockTest, StartsWithoutALockWhenTheTemporaryFolderIsUnusable) {
  test::TempDir tmp;
  const std::string not_a_folder = tmp.write("plain-file", "x");
  // A lock that cannot be made does not stop the start; it only leaves the instance without
  // ownership. The listing afterwards shows that nothing was created.
  for (const std::string& dir : {tmp / "missing", not_a_folder}) {
    InstanceLock lock;
    EXPECT_EQ(lock.check_and_create(dir), Answer::MayStart) << dir;
    EXPECT_FALSE(lock.owned());
  }
  EXPECT_EQ(tmp.files(), std::vector<std::string>{"plain-file"});
}

TEST(InstanceLockTest, NeverFollowsOrWritesThroughALinkAtItsPath) {
  test::TempDir tmp;
  const std::string victim = tmp.write("victim", "precious");
  const std::string path = tmp / InstanceLock::kFileName;
  // One target exists and one does not: writing through the link would spoil the first and create
  // the second. Both are checked after the loop.
  for (const std::string& target : {victim, tmp / "not-yet"}) {
    // Removes the link itself, not its target; on the first pass there is nothing to remove.
    fs::remove(path);
    fs::create_symlink(target, path);
    InstanceLock lock;
    EXPECT_EQ(lock.check_and_create(tmp.path()), Answer::AnotherInstance) << target;
    EXPECT_FALSE(lock.owned());
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(fs::read_symlink(path), target);
  }
  EXPECT_EQ(test::read_file(victim), "precious");
  EXPECT_FALSE(fs::exists(tmp / "not-yet"));
}

TEST(InstanceLockTest, AFifoAtItsPathDoesNotHoldUpTheStart) {
  test::TempDir tmp;
  // Opening a pipe for reading normally waits for a writer, and none ever comes here, so reaching
  // the answer at all is half the test.
  ASSERT_EQ(::mkfifo((tmp / InstanceLock::kFileName).c_str(), 0600), 0);
  InstanceLock lock;
  EXPECT_EQ(lock.check_and_create(tmp.path()), Answer::AnotherInstance);
}

TEST(InstanceLockTest, ReleaseLeavesAFileThatIsNoLongerItsOwn) {
  test::TempDir tmp;
  InstanceLock lock;
  ASSERT_EQ(lock.check_and_create(tmp.path()), Answer::MayStart);
  const std::string path = tmp / InstanceLock::kFileName;
  fs::remove(path);
  // The lock still counts itself as owner, but the file now names another process, so release has
  // to look at the content before it removes anything.
  tmp.write(InstanceLock::kFileName, "4242");
  lock.release();
  EXPECT_EQ(test::read_file(path), "4242");
}

TEST(InstanceLockTest, IsRemovedWhenTheProcessExits) {
  test::TempDir tmp;
  const std::string path = tmp / InstanceLock::kFileName;
  const pid_t child = ::fork();
  if (child == 0) {
    auto* lock = new InstanceLock;  // never destroyed: only the exit arrangement removes it
    if (lock->check_and_create(tmp.path()) != Answer::MayStart) ::_exit(2);
    lock->release_at_exit();
    // The argument is worked out first, while the file must still be there; status 3 would mean it
    // went too early. std::exit then runs the exit handlers, but not the destructors of locals, so
    // the parent's temporary folder survives the child.
    std::exit(fs::exists(path) ? 0 : 3);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(fs::exists(path));
}

}  // namespace
}  // namespace talvorin::app
