/*
 * Checks how a path is split into file name, stem and extension, with the last dot of the file
 * name as the dividing point.
 */
#include "converter/file_names.h"

#include <gtest/gtest.h>

namespace talvorin {
namespace {

TEST(FileNamesTest, ExtensionIsTheLowerCasedTailFromTheLastDot) {
  // A leading dot starts no extension, a final dot gives an empty one, and the dot in "/x.y/"
  // belongs to a folder.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/a/Report.PDF", ".pdf"}, {"a.tar.gz", ".gz"}, {".hidden", ""},      {"name.", ""},
      {"Makefile", ""},          {"/x.y/Makefile", ""}, {"Photo.JPG", ".jpg"}, {"page.markdown", ".markdown"}};
  for (const auto& [path, ext] : cases) EXPECT_EQ(file_extension(path), ext) << path;
}

TEST(FileNamesTest, StemKeepsCaseAndInnerDots) {
  EXPECT_EQ(file_stem("/in/Photo.JPG"), "Photo");
  EXPECT_EQ(file_stem("a.tar.gz"), "a.tar");
  EXPECT_EQ(file_stem("Makefile"), "Makefile");
  EXPECT_EQ(file_name_of("/in/dir/a.docx"), "a.docx");
}

}  // namespace
}  // namespace talvorin
