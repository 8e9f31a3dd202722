/*
 * Checks how back-end modules in a folder and the system's package query together decide whether a
 * library is installed. A module that loads counts as installed and an absent one as missing; just
 * for one that is present but fails to load does the query's exit status decide. The tests steer
 * this with prepared back-end folders and with small commands in TALVORIN_PACKAGE_QUERY, then try
 * the real query, names that look like code, and a query that hangs.
 */
#include "library_installer/load_check.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "converter/messages.h"
#include "library_installer/library_tables.h"
#include "support/installable_backends.h"
#include "support/test_support.h"

namespace talvorin::library_installer {
namespace {

using test::ScopedEnv;
using test::TempDir;

// A back-end folder where docx-reader is present but fails to load.
class BrokenDocxReader : public testing::Test {
 protected:
  // The base folder holds a working pdf-pages; this adds a module that is there but cannot be
  // loaded, the one state in which the package query matters.
  BrokenDocxReader() { dir.add("docx-reader", test::kNeedsGtkModule); }
  test::BackendDir dir{{"pdf-pages"}};
};

TEST(LibraryTablesTest, BackEndsGoByTheirPackageNames) {
  std::vector<std::string> expected;
  // The order counts too: ALL_LIBRARIES must list the packages in this order of back-ends.
  for (const char* b : {"docx-reader", "workbook-reader", "table-reader", "xml-parser", "heif-codec", "pdf-layout",
                        "pdf-rasterizer", "pdf-pages", "process-info"})
    expected.push_back(messages::package_name(b));
  EXPECT_EQ(ALL_LIBRARIES, expected);
  // Each required package must lead back to a back-end, or a requirement could name something no
  // module stands for.
  for (const auto& [extension, packages] : LIBRARY_REQUIREMENTS)
    for (const auto& package : packages)
      EXPECT_TRUE(messages::backend_of_package(package)) << extension << " needs " << package;
}

TEST(LoadCheckTest, MissingBackEndsOfAKindInRowOrder) {
  test::BackendDir dir({"pdf-pages", "pdf-layout"});
  ScopedEnv query("TALVORIN_PACKAGE_QUERY", "false");
  // Extensions match without regard to case, as .HEIC and .XLS show. An unknown or empty extension
  // needs nothing and gives an empty list.
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {".HEIC", {"libheif1"}},
      {".docx", {"libzip4"}},
      {".XLS", {"libfreexl1"}},
      {".csv", {"libcsv3"}},
      {".xml", {"libxml2"}},
      {".txt", {}},  // pdf-layout is there
      {".json", {}},
      {".pdf", {}},  // no row: nothing installable is needed
      {".html", {}},
      {".svg", {}},
      {"", {}},
  };
  for (const auto& [extension, missing] : cases)
    EXPECT_EQ(get_missing_libraries_for_format(extension, dir.path()), missing) << extension;
  // With no modules at all, .rtf lacks the layout package, while .svg still reports nothing
  // because it has no row.
  TempDir empty;
  EXPECT_EQ(get_missing_libraries_for_format(".rtf", empty.path()), std::vector<std::string>{"libpangocairo-1.0-0"});
  EXPECT_EQ(get_missing_libraries_for_format(".svg", empty.path()), std::vector<std::string>{});
}

TEST_F(BrokenDocxReader, APresentModuleThatFailsToLoadCountsAsItsPackageSays) {
  // The commands true and false serve as queries: exit status 0 says the package is installed, 1
  // says it is not.
  for (const auto& [query, installed] : std::vector<std::pair<std::string, bool>>{{"true", true}, {"false", false}}) {
    ScopedEnv env("TALVORIN_PACKAGE_QUERY", query);
    EXPECT_EQ(is_library_installed("libzip4", dir.path()), installed) << query;
    EXPECT_EQ(get_missing_libraries_for_format(".docx", dir.path()).empty(), installed) << query;
  }
  // Loaded or absent, the installer is not asked.
  ScopedEnv env("TALVORIN_PACKAGE_QUERY", "true");
  EXPECT_TRUE(is_library_installed("libqpdf29", dir.path()));
  EXPECT_FALSE(is_library_installed("libcsv3", dir.path()));
}

TEST_F(BrokenDocxReader, TheRealQueryAsksDpkg) {
  // scripts/deps installs libzip-dev, which brings libzip4.
  EXPECT_TRUE(is_library_installed("libzip4", dir.path()));
  EXPECT_TRUE(is_package_installed("libzip4"));
  EXPECT_FALSE(is_package_installed("talvorin-no-such-package"));
}

TEST(PackageQueryTest, ThePackageNameIsOneArgumentAndNeverCode) {
  TempDir dir;
  const std::string marker = dir / "touched";
  // The fake query compares its last argument with libzip4.
  ScopedEnv env("TALVORIN_PACKAGE_QUERY", "test libzip4 =");
  // The name is appended as the last argument, so this runs "test libzip4 = libzip4", which
  // succeeds.
  EXPECT_TRUE(is_package_installed("libzip4"));
  EXPECT_FALSE(is_package_installed("libzip4 extra"));
  ::unsetenv("TALVORIN_PACKAGE_QUERY");
  // With the variable unset these go to the real query. The first three would create the marker if
  // a shell read them; the last looks like an option and must not be taken for one.
  const std::vector<std::string> hostile = {"x; touch " + marker, "$(touch " + marker + ")",
                                            "`touch " + marker + "`", "--admindir=/tmp"};
  for (const auto& name : hostile)
    EXPECT_FALSE(is_package_installed(name)) << name;
  EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(PackageQueryTest, AQueryThatDoesNotAnswerInFiveSecondsSaysNotInstalled) {
  TempDir dir;
  const std::string hang = dir.write("hang", "#!/bin/sh\nsleep 30\n");
  std::filesystem::permissions(hang, std::filesystem::perms::owner_all);
  ScopedEnv env("TALVORIN_PACKAGE_QUERY", hang);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(is_package_installed("libzip4"));
  const auto waited = std::chrono::steady_clock::now() - start;
  // The lower bound shows that the query was given its full five seconds, the upper one that the
  // 30-second sleep was not waited for.
  EXPECT_GE(waited, std::chrono::seconds(5));
  EXPECT_LT(waited, std::chrono::seconds(10));
}

}  // namespace
}  // namespace talvorin::library_installer
