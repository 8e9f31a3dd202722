/*
 * Exercises the hand-over of file paths from a second start to the running instance over a Unix
 * socket, and the private folder that holds the socket. A server is started with the Inbox's
 * receiver, paths are sent with the real sender or as raw bytes, and the Inbox tells what arrived.
 * Its lock lets the receiver run on another thread than the test. Checks that nothing arrived wait
 * a moment first, since a wrongly accepted message could still be on its way.
 */
#include "app/instance_channel.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <future>
#include <mutex>

#include "support/test_support.h"

namespace talvorin::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// What the running instance was handed, in order.
class Inbox {
 public:
  // The receiver keeps a pointer to this Inbox, so the Inbox must outlive the server; in the tests
  // the server is declared later and so goes first.
  InstanceServer::Receiver receiver() {
    return [this](std::vector<std::string> paths) {
      std::lock_guard lock(mutex_);
      messages_.push_back(std::move(paths));
      arrived_.notify_all();
    };
  }
  // Returns what has arrived after at most five seconds, even when that is fewer than count, so
  // the caller still has to check the size.
  std::vector<std::vector<std::string>> wait_for(std::size_t count) {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, 5s, [&] { return messages_.size() >= count; });
    return messages_;
  }
  std::size_t size() {
    std::lock_guard lock(mutex_);
    return messages_.size();
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<std::vector<std::string>> messages_;
};

// Connects as a sender would, writes data as it is and returns what comes back.
std::string raw_exchange(const std::string& socket_path, const std::string& data) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, socket_path.c_str());
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return "no connection";
  }
  // send may take only part of the data, hence the loop. A server that refuses a message early may
  // close its end; MSG_NOSIGNAL makes that an error that ends the loop instead of a signal that
  // ends the tests.
  for (std::size_t sent = 0; sent < data.size();) {
    const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += n;
  }
  ::shutdown(fd, SHUT_WR);
  // The write side is shut by now, so the server sees the end of the message; reading goes on
  // until it closes its end. An empty answer is a refusal.
  std::string answer;
  char buffer[64];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) answer.append(buffer, n);
  ::close(fd);
  return answer;
}

class InstanceChannelTest : public testing::Test {
 protected:
  // Asking for the path also makes the private folder on first use, so a test may bind or send
  // without preparing it.
  std::string socket_path() const { return instance_socket_path(private_runtime_dir(runtime.path().c_str(), "")); }

  test::TempDir runtime;  // 0700, as a session's runtime folder is
  Inbox inbox;
};

TEST_F(InstanceChannelTest, HandsOverEveryPathExactly) {
  auto server = InstanceServer::start(socket_path(), inbox.receiver());
  ASSERT_TRUE(server);
  // Names that a careless format would spoil: a space, letters beyond ASCII, a line break, a
  // leading dash, and a name of 250 + 4 = 254 bytes. None of the files needs to exist.
  const std::vector<std::string> paths = {"/home/u/My Report.docx", "/tmp/ünïcödé – 文件.pdf",
                                          "/tmp/line\nbreak.txt", "/tmp/-dash.md", "/" + std::string(250, 'n') + ".txt"};
  EXPECT_TRUE(send_to_running_instance(socket_path(), paths, 2s));
  EXPECT_TRUE(send_to_running_instance(socket_path(), {}, 2s));  // no files: only come to the front
  const auto received = inbox.wait_for(2);
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0], paths);
  EXPECT_TRUE(received[1].empty());
}

TEST_F(InstanceChannelTest, WaitsForAnInstanceThatIsStillStarting) {
  // The sender starts about 300 ms before there is a socket, so it passes only by trying again
  // within its five seconds.
  auto sent = std::async(std::launch::async, [&] { return send_to_running_instance(socket_path(), {"/a.pdf"}, 5s); });
  std::this_thread::sleep_for(300ms);
  auto server = InstanceServer::start(socket_path(), inbox.receiver());
  ASSERT_TRUE(server);
  EXPECT_TRUE(sent.get());
  EXPECT_EQ(inbox.wait_for(1).at(0), std::vector<std::string>{"/a.pdf"});
}

TEST_F(InstanceChannelTest, GivesUpWhenNoInstanceListens) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(send_to_running_instance(socket_path(), {"/a.pdf"}, 300ms));
  // The bound is ten times the patience given, so a slow machine does not fail the test while an
  // endless wait does.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  EXPECT_FALSE(send_to_running_instance("", {"/a.pdf"}, 300ms));
}

TEST_F(InstanceChannelTest, ReplacesTheSocketOfAnInstanceThatDiedAndRemovesItsOwn) {
  {
    // A socket file left behind by a process that was killed.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socket_path().c_str());
    // bind makes the socket file, and closing the descriptor does not remove it. A plain bind to
    // the same path would now fail, so start has to clear the file away first.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
  }
  auto server = InstanceServer::start(socket_path(), inbox.receiver());
  ASSERT_TRUE(server);
  EXPECT_TRUE(send_to_running_instance(socket_path(), {"/b.txt"}, 2s));
  struct stat st {};
  ASSERT_EQ(::stat(socket_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Destroying the server takes its socket file with it.
  server.reset();
  EXPECT_FALSE(fs::exists(socket_path()));
}

TEST_F(InstanceChannelTest, RefusesOversizedAndMalformedMessages) {
  auto server = InstanceServer::start(socket_path(), inbox.receiver());
  ASSERT_TRUE(server);
  // A message without paths is the bare greeting, so the tests build on it without spelling out
  // its bytes.
  const std::string greeting = encode_paths({});
  // The x's alone fill the limit, so the greeting, the slash and the final NUL push the message
  // over it.
  const std::string huge = greeting + "/" + std::string(kMostMessageBytes, 'x') + std::string(1, '\0');
  EXPECT_EQ(raw_exchange(socket_path(), huge), "");
  EXPECT_EQ(raw_exchange(socket_path(), "hello"), "");
  EXPECT_EQ(raw_exchange(socket_path(), greeting + "relative.pdf" + std::string(1, '\0')), "");
  EXPECT_EQ(raw_exchange(socket_path(), greeting + "/a.pdf" + std::string(1, '\0')), "OK");
  EXPECT_EQ(inbox.wait_for(1).size(), 1u);
  // The one good message went last. If the count is still one after this pause, none of the three
  // refused ones reached the receiver.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(inbox.size(), 1u);
  // The sender does not even try a message over the limit.
  EXPECT_FALSE(send_to_running_instance(socket_path(), {"/" + std::string(kMostMessageBytes, 'y')}, 1s));
}

TEST(InstanceMessageTest, DecodesOnlyWellFormedMessages) {
  const std::string greeting = encode_paths({});
  const std::string nul(1, '\0');
  EXPECT_EQ(decode_paths(encode_paths({"/a b", "/c"})), (std::vector<std::string>{"/a b", "/c"}));
  // No paths is a valid message with an empty result, unlike the refusals below, which give no
  // result at all.
  EXPECT_EQ(decode_paths(greeting), std::vector<std::string>{});
  // In turn: a word that is not a whole message, a path without its closing NUL, an empty path, a
  // relative path, and a greeting with its first byte changed.
  for (const std::string& bad : {std::string("TALVORIN"), greeting + "/no-final-nul", greeting + nul,
                                 greeting + "a/relative" + nul, "X" + greeting.substr(1) + "/a" + nul})
    EXPECT_FALSE(decode_paths(bad)) << bad;
}

TEST(InstanceChannelUserTest, AnotherUserIsNotListenedTo) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  test::TempDir open_dir;
  ::chmod(open_dir.path().c_str(), 0777);  // so that only the user check stands in the way
  const std::string path = open_dir / "instance.sock";
  Inbox inbox;
  auto server = InstanceServer::start(path, inbox.receiver());
  ASSERT_TRUE(server);
  ::chmod(path.c_str(), 0777);
  const pid_t child = ::fork();
  // The child ends through _exit, so it runs neither the server's destructor nor the rest of the
  // tests. Status 0 means connected but unanswered, 1 any answer or no connection, 2 that the user
  // could not be changed.
  if (child == 0) {
    // The group goes first: once the user is changed, the process has no right left to change its
    // group.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    ::_exit(raw_exchange(path, encode_paths({"/etc/passwd"})) == "" ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(inbox.size(), 0u);
}

TEST(PrivateRuntimeDirTest, MakesAFolderOnlyThisUserCanEnter) {
  test::TempDir runtime, tmp;
  const std::string made = private_runtime_dir(runtime.path().c_str(), tmp.path());
  EXPECT_EQ(made, runtime / "talvorin");
  struct stat st {};
  ASSERT_EQ(::lstat(made.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // A folder that already has the right owner and mode is accepted, so a second start gets the
  // same path.
  EXPECT_EQ(private_runtime_dir(runtime.path().c_str(), tmp.path()), made);  // found again

  // No runtime folder, or a relative one: a folder of this user's own in the temporary folder.
  const std::string in_tmp = tmp / ("talvorin-" + std::to_string(::getuid()));
  EXPECT_EQ(private_runtime_dir(nullptr, tmp.path()), in_tmp);
  EXPECT_EQ(private_runtime_dir("relative", tmp.path()), in_tmp);
  // With neither folder to build on, the result is an empty path, which the sender turns down at
  // once.
  EXPECT_EQ(private_runtime_dir(nullptr, ""), "");
}

TEST(PrivateRuntimeDirTest, RefusesAFolderOthersCouldEnterOrALink) {
  test::TempDir runtime, elsewhere;
  const std::string dir = runtime / "talvorin";
  fs::create_directory(dir);
  ::chmod(dir.c_str(), 0755);
  // Mode 0755 lets others enter, and the folder is refused rather than tightened.
  EXPECT_EQ(private_runtime_dir(runtime.path().c_str(), ""), "");
  fs::remove(dir);
  fs::create_directory_symlink(elsewhere.path(), dir);
  // A link is refused whatever it points to, even a folder of this user's own.
  EXPECT_EQ(private_runtime_dir(runtime.path().c_str(), ""), "");
  // Only root can give a folder away, so this part is left out for other users.
  if (::getuid() == 0) {
    fs::remove(dir);
    fs::create_directory(dir);
    ::chmod(dir.c_str(), 0700);
    ASSERT_EQ(::chown(dir.c_str(), 65534, 65534), 0);
    EXPECT_EQ(private_runtime_dir(runtime.path().c_str(), ""), "");  // someone else's
  }
}

}  // namespace
}  // namespace talvorin::app
