// Which addresses a page may load: its folder and below, decided on the real path.
#include "backends/html-renderer/local_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "support/test_support.h"

namespace talvorin::backends::chromium {
namespace {

namespace fs = std::filesystem;

// Text handling alone: none of these paths has to exist. A result of nullopt means the address
// names no local path.
TEST(FileUrlPathTest, DecodesThePathAndDropsQueryAndFragment) {
  EXPECT_EQ(path_of_file_url("file:///a/b%20c/%C3%A4.png?x=1#top"), "/a/b c/\xC3\xA4.png");
  // The scheme is matched in any letter case, and localhost counts the same as an empty host.
  EXPECT_EQ(path_of_file_url("FILE://localhost/etc/passwd"), "/etc/passwd");
  // Decoding does not tidy the path: dot segments and the doubled slash survive, and resolving
  // them is left to the policy.
  EXPECT_EQ(path_of_file_url("file:///a/%2e%2e/%2Fetc"), "/a/..//etc");
  EXPECT_EQ(path_of_file_url("file:///50%25%zz%4"), "/50%%zz%4");  // what is no escape stays
  EXPECT_EQ(path_of_file_url("file://server/share/a.png"), std::nullopt);
  // A NUL byte would end the path early in C file calls, so the file opened could differ from the
  // one checked.
  EXPECT_EQ(path_of_file_url("file:///a%00b"), std::nullopt);
  EXPECT_EQ(path_of_file_url("http:///etc/passwd"), std::nullopt);
}

struct Address {
  // Becomes the last part of the test's name, so it has to be unique and made of letters, digits
  // or underscores.
  const char* name;
  std::string url;  // "{in}" stands for the page's folder, "{out}" for a folder beside it
  bool allowed;
};

// GoogleTest finds this by argument type and prints the name as the parameter.
void PrintTo(const Address& a, std::ostream* out) { *out << a.name; }

class LocalFilePolicyTest : public testing::TestWithParam<Address> {
 protected:
  // The secret file really exists, so a refusal of it or of the links to it is about where it
  // lies, not about a missing file. Of the three links two lead out and one stays inside, which
  // shows that links are not refused as such.
  void SetUp() override {
    in.write("page.html", "<p>page</p>");
    in.write("sub/deeper/red.png", "png");
    in.write("a b/ä.png", "png");
    outside.write("secret.txt", "secret");
    fs::create_directory_symlink(outside.path(), in / "link-out");
    fs::create_symlink(outside / "secret.txt", in / "secret-link.txt");
    fs::create_symlink(in / "sub/deeper/red.png", in / "red-link.png");
  }
  std::string address(std::string url) const {
    for (const auto& [mark, folder] : {std::pair{"{in}", in.path()}, {"{out}", outside.path()}})
      if (auto at = url.find(mark); at != std::string::npos) url.replace(at, std::string(mark).size(), folder);
    return url;
  }

  test::TempDir in, outside;
};

TEST_P(LocalFilePolicyTest, AllowsOnlyTheFolderAndBelow) {
  // Built after SetUp, when the folder and its links are already in place.
  const LocalFilePolicy policy(in.path());
  EXPECT_EQ(policy.allows(address(GetParam().url)), GetParam().allowed) << address(GetParam().url);
}

// The first seven addresses reach the folder by different spellings; the next ten lead elsewhere,
// to a missing file or to another host. The last six have other schemes: data, blob and
// about:blank are let through without a file, while http, chrome and filesystem are refused, even
// with "file:" inside the address.
INSTANTIATE_TEST_SUITE_P(
    Addresses, LocalFilePolicyTest,
    testing::Values(Address{"ThePage", "file://{in}/page.html", true},
                    Address{"TheFolderItself", "file://{in}/", true},
                    Address{"ASubfolder", "file://{in}/sub/deeper/red.png", true},
                    Address{"PercentEncoded", "file://{in}/a%20b/%C3%A4.png", true},
                    Address{"ALinkThatStaysInside", "file://{in}/red-link.png", true},
                    Address{"DotDotBackInside", "file://{in}/sub/../page.html", true},
                    Address{"Localhost", "file://localhost{in}/page.html", true},
                    Address{"SystemFile", "file:///etc/passwd", false},
                    Address{"TheFolderAbove", "file://{in}/..", false},
                    Address{"DotDotOut", "file://{in}/sub/../../" , false},
                    Address{"EncodedDotDotOut", "file://{in}/%2e%2e/%2e%2e/etc/passwd", false},
                    Address{"BesideTheFolder", "file://{out}/secret.txt", false},
                    Address{"ALinkToAFileOutside", "file://{in}/secret-link.txt", false},
                    Address{"ALinkToAFolderOutside", "file://{in}/link-out/secret.txt", false},
                    Address{"ANameThatOnlyStartsLikeTheFolder", "file://{in}-other/page.html", false},
                    Address{"AMissingFile", "file://{in}/missing.png", false},
                    Address{"AnotherHost", "file://server{in}/page.html", false},
                    Address{"Data", "data:image/png;base64,iVBORw0KGgo=", true},
                    Address{"Blob", "blob:file:///5f1c-4a2e", true},
                    Address{"AboutBlank", "about:blank", true},
                    Address{"Web", "http://example.com/a.png", false},
                    Address{"BrowserPage", "chrome://version", false},
                    Address{"FileSystem", "filesystem:file:///temporary/a", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The folder is resolved as the files are, so both spellings of the page match. Comparing resolved
// files with the unresolved link would refuse the page itself.
TEST(LocalFilePolicyFolderTest, AFolderThatIsALinkIsTakenWhereItLeads) {
  test::TempDir real;
  real.write("page.html", "<p>page</p>");
  test::TempDir links;
  fs::create_directory_symlink(real.path(), links / "folder");
  const LocalFilePolicy policy(links / "folder");
  EXPECT_TRUE(policy.allows("file://" + links / "folder/page.html"));
  EXPECT_TRUE(policy.allows("file://" + real / "page.html"));
  // The folder that merely holds the link gains nothing from it.
  EXPECT_FALSE(policy.allows("file://" + links.path()));
}

// Constructing the policy for a missing folder must not throw. File addresses are then refused,
// while a data address needs no folder and stays allowed.
TEST(LocalFilePolicyFolderTest, AMissingFolderAllowsNoFile) {
  const LocalFilePolicy policy("/no/such/folder");
  EXPECT_FALSE(policy.allows("file:///no/such/folder/a.png"));
  EXPECT_TRUE(policy.allows("data:text/plain,a"));
}

}  // namespace
}  // namespace talvorin::backends::chromium
