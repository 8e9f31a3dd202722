// The loader's configuration, read as the loader reads it: only "include" and a
// blank start an include line.
#include "backends/html-renderer/shared_libraries.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace talvorin::backends {
namespace {

// A relative pattern is looked up beside ld.so.conf, and the folders from its files follow in the
// order a.conf, b.conf. A lone "include" and "includes.d" stay folder names, as no blank follows
// the word.
TEST(ConfiguredLibraryDirsTest, FoldersInOrderWithIncludedFiles) {
  test::TempDir dir;
  dir.write("conf.d/a.conf", "/opt/two\n");
  // The pattern under /nowhere matches nothing and adds no folder; the tab and spaces around
  // /opt/three are dropped.
  dir.write("conf.d/b.conf", "include /nowhere/*.conf\n\t/opt/three  \n");
  const std::string conf = dir.write("ld.so.conf",
                                     "# the loader's folders\n"
                                     "/opt/one   # and a comment\n"
                                     "include\n"
                                     "includes.d\n"
                                     "\n"
                                     "include\tconf.d/*.conf\n");
  EXPECT_EQ(configured_library_dirs(conf),
            (std::vector<std::string>{"/opt/one", "include", "includes.d", "/opt/two", "/opt/three"}));
}

TEST(ConfiguredLibraryDirsTest, AMissingFileNamesNone) {
  EXPECT_TRUE(configured_library_dirs("/nowhere/ld.so.conf").empty());
}

}  // namespace
}  // namespace talvorin::backends
