/*
 * Checks how ConversionSettings stores its keys and turns them into figures for a conversion: page
 * size, margins, resolution, time limit and memory limit. Most tests set a key as text and read it
 * back through the method that interprets it, so a table row pairs a label with its result. Text
 * that makes no sense for a key, such as "90 seconds" or "Huge", gives a default instead of an
 * error, and an empty optional stands for no limit. Table cases each build their own object, so
 * none sees another's values. The last test shares one object between two threads.
 */
#include "converter/settings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>

namespace talvorin {
namespace {

TEST(SettingsTest, HoldsTheNineteenKeysWithTheirDefaultsInOrder) {
  const std::vector<std::string> names = {
      "quality", "pagesize", "img_quality", "auto_rotate", "preserve_formatting", "overwrite",
      "create_subfolder", "subfolder_name", "filename_pattern", "show_notification", "multipage",
      "combined_file", "timeout", "memory_limit", "output_type", "include_metadata",
      "page_orientation", "compression", "page_margins"};
  // A size mismatch has to end the test here, because the loop below indexes keys() by the length
  // of names.
  ASSERT_EQ(ConversionSettings::keys().size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(ConversionSettings::keys()[i].name, names[i]);

  ConversionSettings s;
  EXPECT_EQ(s.get_string("quality"), "High (300 DPI)");
  EXPECT_EQ(s.get_int("img_quality"), 95);
  EXPECT_TRUE(s.get_bool("auto_rotate"));
  EXPECT_FALSE(s.get_bool("overwrite"));
  EXPECT_EQ(s.get_string("filename_pattern"), "{original_name}.pdf");
  EXPECT_EQ(s.get_string("multipage"), "As in original file");
  EXPECT_EQ(s.get_string("timeout"), "5 minutes");
  EXPECT_EQ(s.get_string("memory_limit"), "512 MB");
  EXPECT_EQ(s.get_string("page_margins"), "Normal (1 inch)");
  // Nothing has been set yet, so a snapshot holds the defaults too, not just the keys that were
  // changed.
  EXPECT_EQ(s.snapshot().size(), 19u);
}

// Setting a string on a bool key raises no error; get_bool then gives the key's default, which is
// true here. An unknown key is accepted just as quietly but doesn't turn up in the snapshot.
TEST(SettingsTest, AValueOfTheWrongTypeReadsAsTheDefault) {
  ConversionSettings s;
  s.set("auto_rotate", std::string("yes"));
  s.set("no_such_key", true);
  EXPECT_TRUE(s.get_bool("auto_rotate"));
  EXPECT_EQ(s.snapshot().count("no_such_key"), 0u);
}

TEST(SettingsTest, ParsesValuesInTheKeysType) {
  EXPECT_EQ(ConversionSettings::parse("overwrite", "true"), SettingValue(true));
  EXPECT_EQ(ConversionSettings::parse("img_quality", "80"), SettingValue(80LL));
  EXPECT_EQ(ConversionSettings::parse("pagesize", "A5"), SettingValue(std::string("A5")));
  // These check that parse gives no value at all, which is different from a parsed false. "yes" is
  // not a bool spelling, "8x" fails as a whole rather than reading as 8, and "colour" is not a
  // key.
  EXPECT_FALSE(ConversionSettings::parse("overwrite", "yes"));
  EXPECT_FALSE(ConversionSettings::parse("img_quality", "8x"));
  EXPECT_FALSE(ConversionSettings::parse("colour", "red"));
}

struct PageCase {
  const char* pagesize;
  const char* orientation;
  // Expected size in points, 72 to the inch, after the orientation has been applied.
  double width, height;
};

// GoogleTest finds this by argument-dependent lookup and uses it to name the case in its output.
// Without it the struct would be printed as raw bytes.
void PrintTo(const PageCase& c, std::ostream* os) { *os << c.pagesize << "/" << c.orientation; }

class PageSizeTest : public testing::TestWithParam<PageCase> {};

TEST_P(PageSizeTest, ComesFromSizeAndOrientation) {
  ConversionSettings s;
  s.set("pagesize", std::string(GetParam().pagesize));
  s.set("page_orientation", std::string(GetParam().orientation));
  EXPECT_DOUBLE_EQ(s.page_size().width, GetParam().width);
  EXPECT_DOUBLE_EQ(s.page_size().height, GetParam().height);
}

// Landscape swaps the two sides and Auto leaves them upright. B5 gets the A4 measures, then
// swapped: 841.8898 by 595.2756. The lower-case "landscape" does not turn the page, so orientation
// names are case-sensitive.
INSTANTIATE_TEST_SUITE_P(Table, PageSizeTest,
                         testing::Values(PageCase{"A4", "Portrait", 595.2756, 841.8898},
                                         PageCase{"Letter", "Portrait", 612, 792},
                                         PageCase{"Legal", "Portrait", 612, 1008},
                                         PageCase{"A3", "Portrait", 841.68, 1190.88},
                                         PageCase{"A5", "Landscape", 595.44, 419.76},
                                         PageCase{"A5", "Auto", 419.76, 595.44},
                                         PageCase{"B5", "Landscape", 841.8898, 595.2756},
                                         PageCase{"a4", "landscape", 595.2756, 841.8898}));

TEST(SettingsTest, MarginsAndResolutionFallBackToOneInchAnd300Dpi) {
  // Points are inches times 72, so 0.5 inch is 36 and 1.5 inch is 108. "Custom" carries no measure
  // of its own and gives 72, as the unknown "Huge" does.
  const std::vector<std::pair<std::string, double>> margins = {
      {"None", 0}, {"Small (0.5 inch)", 36}, {"Normal (1 inch)", 72}, {"Large (1.5 inch)", 108},
      {"Custom", 72}, {"Huge", 72}};
  for (const auto& [text, points] : margins) {
    ConversionSettings s;
    s.set("page_margins", text);
    EXPECT_EQ(s.margins(), points) << text;
  }
  const std::vector<std::pair<std::string, double>> dpi = {
      {"Low (72 DPI)", 72}, {"Medium (150 DPI)", 150}, {"High (300 DPI)", 300},
      {"Very High (600 DPI)", 600}, {"Ultra", 300}};
  for (const auto& [text, value] : dpi) {
    ConversionSettings s;
    s.set("quality", text);
    EXPECT_EQ(s.quality_dpi(), value) << text;
  }
}

TEST(SettingsTest, TimeoutReadsMinutesAndNoTimeout) {
  // Zero minutes is a real limit of 0 seconds, while "No timeout" gives an empty optional. That
  // phrase must match exactly: in lower case it falls back to 300. 153722867280912930 × 60 is
  // 9223372036854775800, the last multiple of 60 that fits; one minute more saturates. A second
  // sign, as in "+-2", makes the number unreadable.
  const std::vector<std::pair<std::string, std::optional<long long>>> cases = {
      {"1 minute", 60},   {"3 minutes", 180},  {"5 minutes", 300}, {"10 minutes", 600},
      {"30 minutes", 1800}, {"No timeout", std::nullopt}, {"2 Minutes", 120}, {"90 seconds", 300},
      {"0 minutes", 0},  {"no timeout", 300},  {"x minutes", 300}, {"-2 minutes", -120},
      // Huge numbers saturate instead of overflowing; a negative one still means no limit.
      {"153722867280912930 minutes", 9223372036854775800LL},
      {"153722867280912931 minutes", std::numeric_limits<long long>::max()},
      {"999999999999999999999 minutes", std::numeric_limits<long long>::max()},
      {"-999999999999999999999 minutes", std::numeric_limits<long long>::min()},
      {"+-2 minutes", 300}};
  for (const auto& [text, seconds] : cases) {
    ConversionSettings s;
    s.set("timeout", text);
    EXPECT_EQ(s.timeout_seconds(), seconds) << text;
  }
}

TEST(SettingsTest, MemoryLimitIsA64BitByteCount) {
  constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
  // Units are powers of 1024, so 1.5 GB is 1.5 × 1073741824 = 1610612736, and an unknown unit such
  // as TB counts as MB. 8796093022208 MB is exactly 2^63, one more than fits, so it saturates; one
  // MB less still fits. The words "inf" and "nan" give the default, but a number too large for a
  // double, such as 1e400, saturates. "-0" is zero and not negative, so it stays a limit of 0.
  const std::vector<std::pair<std::string, std::optional<std::int64_t>>> cases = {
      {"256 MB", 268435456},     {"512 MB", 536870912},      {"1 GB", 1073741824},
      {"2 GB", 2147483648LL},    {"4 GB", 4294967296LL},     {"No limit", std::nullopt},
      {"1.5 GB", 1610612736},    {"1.5 gb", 1610612736},     {"3 TB", 3145728},
      {"512MB", 536870912},      {"0 MB", 0},                {"64 KB", 65536},
      {"inf MB", 536870912},     {"1 2 MB", 536870912},      {"nan GB", 536870912},
      // Huge numbers saturate; a negative limit means none, as a negative time limit does.
      {"1e300 GB", kMost},       {"1e400 MB", kMost},        {"8796093022208 MB", kMost},
      {"8796093022207 MB", 9223372036853727232LL},           {"1e-400 GB", 0},
      {"-1 GB", std::nullopt},   {"-0.5 KB", std::nullopt},  {"-1e400 MB", std::nullopt},
      {"-0 MB", 0}};
  for (const auto& [text, bytes] : cases) {
    ConversionSettings s;
    s.set("memory_limit", text);
    EXPECT_EQ(s.memory_limit_bytes(), bytes) << text;
  }
}

TEST(SettingsTest, AReaderSeesWholeValuesWhileAllKeysAreWritten) {
  ConversionSettings s;
  // The two maps differ in both letter and length, so a read that mixed an old value with a new
  // one would match neither.
  const std::map<std::string, SettingValue> a = {{"filename_pattern", std::string(1000, 'a')},
                                                 {"subfolder_name", std::string(1000, 'a')}};
  const std::map<std::string, SettingValue> b = {{"filename_pattern", std::string(2000, 'b')},
                                                 {"subfolder_name", std::string(2000, 'b')}};
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    while (!stop) {
      s.set_all(a);
      s.set_all(b);
    }
  });
  for (int i = 0; i < 20000; ++i) {
    const std::string v = s.get_string("filename_pattern");
    // The default is allowed as well, since the reader may get here before the writer's first
    // set_all.
    ASSERT_TRUE(v == "{original_name}.pdf" || v == std::string(1000, 'a') || v == std::string(2000, 'b'));
  }
  // The flag must be raised before join, or the writer would loop forever. It is atomic because
  // both threads touch it.
  stop = true;
  writer.join();
}

}  // namespace
}  // namespace talvorin
