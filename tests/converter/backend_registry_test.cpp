/*
 * Builds folders of back-end modules, opens a BackendRegistry on them and checks how it sorts each
 * one: available, NotFound when there is no module, or Failed with a reason when there is one that
 * cannot be used. The failing and noisy modules are small libraries built for these tests and
 * placed under the name of a real back end. One test loads in a forked child, so that what reaches
 * the process's own output can be captured.
 */
#include "converter/backend_registry.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "backends/api/pdf_layout.h"
#include "backends/api/pdf_pages.h"
#include "backends/api/process_info.h"
#include "support/test_support.h"

namespace talvorin {
namespace {

using State = BackendRegistry::State;
const std::string kTestModules = TALVORIN_TEST_MODULES_DIR;

TEST(BackendRegistryTest, LoadsTheBuiltModulesAndTellsAbsentOnes) {
  auto registry = test::registry_with({"pdf-pages", "process-info"});
  EXPECT_TRUE(registry->available("pdf-pages"));
  EXPECT_TRUE(registry->available("process-info"));
  // Available although the folder was not asked to hold it, unlike svg-renderer below, which is
  // NotFound.
  EXPECT_TRUE(registry->available("json-reader"));
  EXPECT_EQ(registry->state("svg-renderer"), State::NotFound);
  EXPECT_EQ(registry->get<backends::PdfLayout>(), nullptr);
  ASSERT_NE(registry->get<backends::ProcessInfo>(), nullptr);
  // A call through the loaded module: more than 1 MiB (1 << 20 bytes) resident shows that a real
  // figure comes back.
  EXPECT_GT(registry->get<backends::ProcessInfo>()->resident_bytes(), 1u << 20);
}

TEST(BackendRegistryTest, AModuleWhoseLibraryIsMissingIsUnavailableWithTheLoadersText) {
  test::BackendDir dir({});
  dir.add("html-renderer", kTestModules + "/talvorin-needs-gtk.so");
  BackendRegistry registry(dir.path());
  EXPECT_EQ(registry.state("html-renderer"), State::Failed);
  // Searches for the loader's words inside the error instead of comparing it whole, since the
  // loader may put other text around them.
  EXPECT_NE(registry.load_error("html-renderer").find("libfakegtk-3.so.0: cannot open shared object file"),
            std::string::npos)
      << registry.load_error("html-renderer");
}

TEST(BackendRegistryTest, AModuleThatRefusesToStartIsUnavailableWithItsReason) {
  test::BackendDir dir({});
  dir.add("svg-renderer", kTestModules + "/talvorin-refuses.so");
  BackendRegistry registry(dir.path());
  EXPECT_EQ(registry.state("svg-renderer"), State::Failed);
  // The exact text of the exception thrown while the module makes its object, with nothing added.
  EXPECT_EQ(registry.load_error("svg-renderer"), "renderer executable not found");
}

// Runs body in a child whose standard output and error go to a pipe; returns what came.
std::string output_of_child(const std::function<void()>& body) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], STDOUT_FILENO);
    ::dup2(fds[1], STDERR_FILENO);
    ::close(fds[0]);
    body();
    // _exit does not flush stdio, and output to a pipe is buffered, so without this the child's
    // printf text would be lost.
    std::fflush(stdout);
    ::_exit(0);
  }
  ::close(fds[1]);
  // The parent has closed its own write end by now; while that stayed open, read would never
  // report the end of the pipe.
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  // The child is waited for after the pipe is drained. The other way round, a child that wrote
  // more than the pipe holds would block and both would hang.
  int status = 0;
  ::waitpid(pid, &status, 0);
  return out;
}

TEST(BackendRegistryTest, NothingTheHtmlRendererPrintsWhileLoadingReachesTheUser) {
  test::BackendDir dir({});
  dir.add("html-renderer", kTestModules + "/talvorin-noisy.so");
  const std::string out = output_of_child([&] {
    // Still in the stdout buffer when the module loads, so the test also shows that earlier text
    // survives the silencing and that output works again afterwards.
    std::printf("before\n");
    BackendRegistry registry(dir.path());
    std::printf("after %d\n", registry.available("html-renderer") ? 1 : 0);
  });
  EXPECT_EQ(out, "before\nafter 1\n");
}

TEST(BackendRegistryTest, TheEnvironmentNamesTheFolder) {
  test::BackendDir dir({"process-info"});
  ::setenv("TALVORIN_BACKEND_DIR", dir.path().c_str(), 1);
  EXPECT_EQ(BackendRegistry::default_dir(), dir.path());
  ::unsetenv("TALVORIN_BACKEND_DIR");
  // With the variable gone the built folder is the default again; removing it also keeps it from
  // later tests in the same process.
  EXPECT_EQ(BackendRegistry::default_dir(), test::built_backend_dir());
}

TEST(BackendRegistryTest, ReplaceStandsInForABackend) {
  auto registry = test::registry_with({"pdf-pages"});
  // A null back end without a text reads as NotFound; with a text, as below, it reads as Failed
  // and the text becomes the load error.
  registry->replace("pdf-pages", nullptr);
  EXPECT_EQ(registry->state("pdf-pages"), State::NotFound);
  registry->replace("html-renderer", nullptr, "libgtk-3.so.0: cannot open shared object file");
  EXPECT_EQ(registry->state("html-renderer"), State::Failed);
  EXPECT_EQ(registry->load_error("html-renderer"), "libgtk-3.so.0: cannot open shared object file");
}

}  // namespace
}  // namespace talvorin
