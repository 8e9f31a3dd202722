/*
 * Checks that a zip package lists its parts, reads them whole or as streams, and refuses damaged
 * archives and zip bombs with a precise reason. Opening a Package reads just the directory; the
 * data are inflated in read() or through the stream from open(), and it is there that damage and
 * exceeded limits show. Inflated bytes add up over the whole package. The tests build archives
 * with write_zip and then, where needed, alter single header fields in the finished bytes.
 */
#include "backends/common/zip_package.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "support/test_support.h"
#include "support/zip_writer.h"

namespace talvorin::test {
namespace {

using backends::zip::Limits;
using backends::zip::Package;
using ::testing::HasSubstr;

constexpr std::uint64_t kGigabyte = std::uint64_t{1} << 30;

// Reads a part through its stream to the end; what it inflated.
std::uint64_t stream_all(Package& package, const std::string& part) {
  // read() returns 0 at the end, which ends the loop; a refusal leaves as an exception in the
  // middle of it.
  auto stream = package.open(part);
  std::vector<char> buffer(1 << 16);
  std::uint64_t total = 0;
  while (const std::size_t got = stream.read(buffer.data(), buffer.size())) total += got;
  return total;
}

// Text that deflate cannot shrink much.
std::string noise(std::size_t size) {
  std::string text(size, ' ');
  // A fixed seed gives the same text on every run. Each letter is one of 26 and carries about 4.7
  // bits of the 8 it takes, so deflate gains less than a factor of two.
  std::uint32_t state = 12345;
  for (char& c : text) {
    // The multiplication wraps at 32 bits by design, and the letter is taken from the upper half
    // because the low bits of such a generator repeat quickly.
    state = state * 1103515245 + 12345;
    c = static_cast<char>('a' + (state >> 16) % 26);
  }
  return text;
}

TEST(ZipPackage, ListsAndReadsParts) {
  TempDir dir;
  const std::string path = dir / "a.zip";
  write_zip(path, {{"[Content_Types].xml", "<Types/>"}, {"word/document.xml", "<w:document/>"}});
  Package package(path);
  EXPECT_THAT(package.entries(), ::testing::ElementsAre("[Content_Types].xml", "word/document.xml"));
  EXPECT_TRUE(package.contains("Word/Document.XML"));  // part names ignore letter case
  EXPECT_FALSE(package.contains("word/styles.xml"));
  EXPECT_EQ(package.read("word/document.xml"), "<w:document/>");
  // The 13 bytes are those of "<w:document/>" alone: listing and looking up parts inflates
  // nothing.
  EXPECT_EQ(package.inflated_bytes(), 13u);
}

TEST(ZipPackage, StreamsAPartInPieces) {
  TempDir dir;
  const std::string path = dir / "a.zip";
  const std::string text = noise(300000);
  write_zip(path, {{"big.txt", text}});
  Package package(path);
  auto stream = package.open("big.txt");
  std::string back;
  // A buffer much smaller than the part needs at least 300 reads for the 300000 bytes, so the
  // stream has to carry its state across calls.
  char buffer[1000];
  while (const std::size_t got = stream.read(buffer, sizeof buffer)) back.append(buffer, got);
  EXPECT_EQ(back, text);
}

TEST(ZipPackage, RefusesWhatIsNotAReadableZip) {
  TempDir dir;
  const std::string zip = dir / "a.zip";
  write_zip(zip, {{"a.txt", noise(5000)}});
  const std::string bytes = read_file(zip);
  // A zip keeps its directory at the end, so the first half of the file has none and fails like
  // plain text does.
  const std::string truncated = dir.write("truncated.zip", bytes.substr(0, bytes.size() / 2));
  const std::string text = dir.write("text.zip", "just text\n");
  const std::string empty = dir.write("empty.zip", "");

  struct Case {
    std::string path, reason;
  };
  for (const Case& c : {Case{truncated, "Not a zip archive"}, Case{text, "Not a zip archive"},
                        Case{empty, "Not a zip archive"}, Case{dir / "missing.zip", "No such file or directory"},
                        Case{dir.path(), "Is a directory"}}) {
    EXPECT_EQ(thrown_message([&] { Package package(c.path); }), c.reason + ": '" + c.path + "'");
  }
}

TEST(ZipPackage, MissingPartIsNamed) {
  TempDir dir;
  const std::string path = dir / "a.zip";
  write_zip(path, {{"a.txt", "a"}});
  Package package(path);
  // Both ways to reach a part name it exactly as it was asked for, together with the package's
  // path.
  EXPECT_EQ(thrown_message([&] { package.read("word/document.xml"); }),
            "The package has no part word/document.xml: '" + path + "'");
  EXPECT_EQ(thrown_message([&] { package.open("b.txt"); }), "The package has no part b.txt: '" + path + "'");
}

TEST(ZipPackage, StoredPartsReadAsTheyAre) {
  TempDir dir;
  const std::string path = dir / "a.zip";
  const std::string text = noise(200000);
  // The flag has the part stored without compression, which takes another path than inflating.
  write_zip(path, {{"kept.txt", text, true}});
  Package package(path);
  EXPECT_EQ(package.read("kept.txt"), text);
}

// Damage in the data, in the directory's CRC, or a method packages do not use.
TEST(ZipPackage, DamageFailsWithItsReason) {
  TempDir dir;
  const std::string path = dir / "a.zip";
  write_zip(path, {{"a.txt", noise(100000)}});
  const std::string sound = read_file(path);
  // These signatures start a part's header in the central directory and in front of its data. The
  // fields changed below lie at fixed distances from them.
  const std::size_t central = find_signature(sound, 0x02014b50).at(0);
  const std::size_t local = find_signature(sound, 0x04034b50).at(0);

  std::string bad_data = sound, bad_crc = sound, bad_method = sound;
  // The inverted bytes lie well inside the compressed data, behind the local header. What the
  // decoder trips over first is open, so the expected reason stops after "invalid".
  for (std::size_t i = 2000; i < 2100; ++i) bad_data[i] = static_cast<char>(~bad_data[i]);
  // Here the data inflate correctly, and the fault shows just when their checksum is compared with
  // the directory's.
  bad_crc[central + 16] = static_cast<char>(~bad_crc[central + 16]);
  bad_method[central + 10] = bad_method[local + 8] = 12;  // bzip2
  for (const auto& [bytes, reason] : {std::pair{bad_data, "a.txt cannot be read (invalid "},
                                      {bad_crc, "a.txt cannot be read (CRC error)"},
                                      {bad_method, "a.txt uses a compression method packages do not use (12)"}}) {
    dir.write("a.zip", bytes);
    // Opening succeeds for all three; the error belongs to reading the part.
    Package package(path);
    EXPECT_THAT(thrown_message([&] { package.read("a.txt"); }), HasSubstr(reason));
  }
}

// A gigabyte of zeros in a megabyte is refused soon after the first 16 MB, as the
// stream sees how little it has read for what it made: by stream and by whole-part
// read alike, also when the directory understates the part's size.
TEST(ZipPackage, RefusesAZipBombEarly) {
  TempDir dir;
  const std::string path = dir / "bomb.zip";
  write_zip(path, {{"a.txt", "a"}}, {{"bomb.xml", "", std::string(1, '\0'), kGigabyte, ""}});
  std::string lying = read_file(path);
  // Offset 24 of a directory entry holds the uncompressed size, low byte first, so both parts now
  // claim 16 bytes. The length 4 is given because the string holds zero bytes.
  for (std::size_t at : find_signature(lying, 0x02014b50)) lying.replace(at + 24, 4, std::string("\x10\0\0\0", 4));
  const std::string understated = dir.write("understated.zip", lying);

  const std::string refusal = "Refusing a likely zip bomb: bomb.xml inflates beyond 200 times its compressed size: '";
  Package streamed(path);
  EXPECT_EQ(thrown_message([&] { stream_all(streamed, "bomb.xml"); }), refusal + path + "'");
  // The count shows that the refusal came early: less than 20 MB of the gigabyte was inflated.
  EXPECT_LT(streamed.inflated_bytes(), 20u << 20);

  Package whole(understated);
  EXPECT_EQ(thrown_message([&] { whole.read("bomb.xml"); }), refusal + understated + "'");
  EXPECT_LT(whole.inflated_bytes(), 20u << 20);
}

TEST(ZipPackage, EachLimitHolds) {
  TempDir dir;
  const std::string path = dir / "a.zip";
  write_zip(path, {{"a.txt", noise(400000)}, {"b.txt", noise(400000)}, {"c.txt", noise(400000)}},
            {{"zeros.bin", "", std::string(1, '\0'), 1 << 20, ""}});

  Limits part_limit;
  // Each part holds 400000 bytes, so this limit is passed inside the first one.
  part_limit.part_bytes = 300000;
  Package small_parts(path, part_limit);
  EXPECT_THAT(thrown_message([&] { stream_all(small_parts, "a.txt"); }), HasSubstr("a.txt inflates beyond 300000 bytes"));

  Limits package_limit;
  // This limit counts over all parts read: a.txt and b.txt make 800000 bytes, and c.txt crosses
  // the million on its way.
  package_limit.package_bytes = 1000000;
  Package small_package(path, package_limit);
  EXPECT_EQ(stream_all(small_package, "a.txt"), 400000u);
  EXPECT_EQ(stream_all(small_package, "b.txt"), 400000u);
  EXPECT_THAT(thrown_message([&] { stream_all(small_package, "c.txt"); }),
              HasSubstr("Refusing a likely zip bomb: the package inflates beyond 1000000 bytes"));

  Limits ratio_limit;
  ratio_limit.ratio = 10;
  // Below 64 KB the ratio is not applied. The megabyte of zeros shrinks to roughly a thousandth,
  // so it passes ten times its compressed size soon after that.
  ratio_limit.ratio_free_bytes = 64 << 10;
  Package low_ratio(path, ratio_limit);
  EXPECT_EQ(stream_all(low_ratio, "a.txt"), 400000u);  // text inflates less than twice
  EXPECT_THAT(thrown_message([&] { stream_all(low_ratio, "zeros.bin"); }),
              HasSubstr("zeros.bin inflates beyond 10 times its compressed size"));

  Package defaults(path);  // a megabyte of zeros lies within the ratio's free bytes
  EXPECT_EQ(stream_all(defaults, "zeros.bin"), 1u << 20);
  // The second argument caps this one read, whatever the package's own limits allow.
  EXPECT_THAT(thrown_message([&] { defaults.read("b.txt", 100000); }), HasSubstr("b.txt inflates beyond 100000 bytes"));
}

}  // namespace
}  // namespace talvorin::test
