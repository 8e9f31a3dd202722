/*
 * Tests the settings file in both directions: values written out as INI text, and such text read
 * back into a set of values. Most import tests start from values that differ from the defaults, so
 * that a key taken from the file, one reset to its default and one left alone can be told apart. A
 * report tells success or failure, with a text for the user and, on failure, a separate reason. A
 * malformed file or a refused output name changes nothing, whereas a bad image quality stops the
 * import halfway.
 */
#include "converter/settings_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "converter/output_naming.h"
#include "converter/setting_choices.h"
#include "support/test_support.h"

namespace talvorin {
namespace {

using namespace std::string_literals;
using test::TempDir;

// The exact bytes of an export, including the order of the keys, True and False with a capital,
// and the blank line at the end. The order matters beyond looks, since an import applies the
// values in this order.
const std::string kDefaultFile =
    "[Settings]\n"
    "output_type = PDF\n"
    "multipage = As in original file\n"
    "combined_file = Combined.pdf\n"
    "quality = High (300 DPI)\n"
    "pagesize = A4\n"
    "timeout = 5 minutes\n"
    "memory_limit = 512 MB\n"
    "img_quality = 95\n"
    "auto_rotate = True\n"
    "preserve_formatting = True\n"
    "include_metadata = True\n"
    "filename_pattern = {original_name}.pdf\n"
    "overwrite = False\n"
    "create_subfolder = False\n"
    "subfolder_name = Converted_PDFs\n"
    "show_notification = True\n"
    "page_orientation = Portrait\n"
    "compression = Standard\n"
    "page_margins = Normal (1 inch)\n"
    "\n";

// Values unlike the defaults in every key, to see what an import changed.
SettingValues all_changed() {
  // The literals carry the type of their setting: the s suffix for text, LL for the slider and
  // plain bool for the check boxes. Values are compared with their type.
  return {{"output_type", "PDF"s},          {"multipage", "Combine all pages"s},   {"combined_file", "All.pdf"s},
          {"quality", "Low (72 DPI)"s},     {"pagesize", "Legal"s},                {"timeout", "No timeout"s},
          {"memory_limit", "4 GB"s},        {"img_quality", 60LL},                 {"auto_rotate", false},
          {"preserve_formatting", false},   {"include_metadata", false},           {"filename_pattern", "x.pdf"s},
          {"overwrite", true},              {"create_subfolder", true},            {"subfolder_name", "out"s},
          {"show_notification", false},     {"page_orientation", "Auto"s},         {"compression", "Maximum"s},
          {"page_margins", "Custom"s}};
}

// The report together with the values as they stand after the import, so a test can also see what
// a failed import did.
struct Imported {
  SettingsFileReport report;
  SettingValues values;
};

// start is passed by value and changed in place by import_into, so the caller's own values stay
// untouched and the result shows the import's effect.
Imported import_text(const std::string& text, SettingValues start = all_changed()) {
  TempDir dir;
  SettingsFileReport report = SettingsFile::import_into(dir.write("s.ini", text), start);
  return {report, start};
}

TEST(SettingsFileTest, ExportOfTheDefaultsIsByteExact) {
  EXPECT_EQ(SettingsFile::text(SettingsFile::defaults()), kDefaultFile);
  // An empty set still yields the complete file.
  EXPECT_EQ(SettingsFile::text({}), kDefaultFile) << "a missing key is written with its default";
  TempDir dir;
  const SettingsFileReport report = SettingsFile::export_to(dir / "my settings.ini", SettingsFile::defaults());
  EXPECT_TRUE(report.ok);
  EXPECT_EQ(report.title, "Success");
  EXPECT_EQ(report.text, "Settings exported successfully!");
  EXPECT_EQ(test::read_file(dir / "my settings.ini"), kDefaultFile);
  EXPECT_EQ(dir.files(), std::vector<std::string>{"my settings.ini"}) << "no staging file is left";
}

TEST(SettingsFileTest, EveryValueComesBackAsExported) {
  // Every choice of every box, slider ends, both states of each check box, and texts
  // that an INI reader could take apart: separators, comment marks, percent signs,
  // other scripts, an empty name and a line longer than libinih's usual buffer.
  const std::vector<std::string> texts = {"a = b : c.pdf", "x ;not a comment #{date}.pdf", "100% {timestamp}",
                                          "Grüße – 日本 {original_name}", "", std::string(400, 'n') + ".pdf"};
  // Six rounds because there are six texts, which are indexed without wrapping. A box with more
  // than six choices would need more rounds, and more texts with them, to be covered in full.
  for (std::size_t variant = 0; variant < 6; ++variant) {
    SettingValues values = SettingsFile::defaults();
    for (auto& [key, value] : values) {
      switch (control_of(key)) {
        // Shorter lists start over: with three choices, round 4 takes the second one again.
        case SettingControl::Choice: value = choices_of(key)[variant % choices_of(key).size()]; break;
        case SettingControl::Slider: value = std::vector<long long>{50, 77, 100}[variant % 3]; break;
        // The key's length shifts the pattern, so boxes differ within one round: in round 0
        // include_metadata, with 16 letters, is checked and overwrite, with 9, is not. The next
        // round flips both.
        case SettingControl::CheckBox: value = (variant + key.size()) % 2 == 0; break;
        // The prefix makes the subfolder a nested path, which that key alone may hold. For the
        // empty text it leaves pdf/ as the value.
        case SettingControl::Text: value = (key == "subfolder_name" ? "pdf/" : "") + texts[variant];
      }
    }
    TempDir dir;
    ASSERT_TRUE(SettingsFile::export_to(dir / "s.ini", values).ok);
    // Starts from the defaults rather than from values, so anything unlike a default can only have
    // come from the file.
    SettingValues back = SettingsFile::defaults();
    const SettingsFileReport report = SettingsFile::import_into(dir / "s.ini", back);
    EXPECT_TRUE(report.ok) << report.text;
    EXPECT_EQ(report.text, "Settings imported successfully!");
    EXPECT_EQ(back, values) << "variant " << variant;
  }
}

TEST(SettingsFileTest, ASectionAloneGivesTheDefaults) {
  const Imported r = import_text("[Settings]\n");
  EXPECT_TRUE(r.report.ok);
  EXPECT_EQ(r.report.title, "Success");
  // The changed values are gone: a key missing from the section is reset to its default, not kept.
  EXPECT_EQ(r.values, SettingsFile::defaults());
}

TEST(SettingsFileTest, WithoutTheExactSectionTheFileIsNotASettingsFile) {
  // Letter case counts for the section name, so [settings] is as good as absent. Key names are
  // matched more loosely.
  const std::vector<std::string> files = {"[settings]\npagesize = Letter\n", "", "[Other]\npagesize = Letter\n",
                                          "; only a comment\n"};
  for (const std::string& text : files) {
    const Imported r = import_text(text);
    EXPECT_FALSE(r.report.ok) << text;
    EXPECT_EQ(r.report.title, "Error");
    EXPECT_EQ(r.report.text, "Invalid settings file format.");
    // The user sees the same general text for all of these; the actual cause is found in reason
    // alone.
    EXPECT_EQ(r.report.reason, "no section [Settings]");
    EXPECT_EQ(r.values, all_changed()) << text;
  }
  SettingValues values = all_changed();
  const SettingsFileReport missing = SettingsFile::import_into("/nonexistent/s.ini", values);
  EXPECT_EQ(missing.text, "Invalid settings file format.");
  EXPECT_EQ(missing.reason, "No such file or directory: '/nonexistent/s.ini'");
  TempDir dir;
  EXPECT_EQ(SettingsFile::import_into(dir.path(), values).reason, "Is a directory: '" + dir.path() + "'");
  // /dev/zero has no end, so the kind of file must be looked at before reading, or the import
  // would not return.
  EXPECT_EQ(SettingsFile::import_into("/dev/zero", values).reason, "Not a regular file: '/dev/zero'") << "read no further";
  EXPECT_EQ(values, all_changed());
}

TEST(SettingsFileTest, CheckBoxesAreCheckedByTrueAlone) {
  // Unlike choices, check boxes are strict about case. The first three end up unchecked although
  // their default is True, so a word other than True is not treated like a missing key.
  const Imported r = import_text(
      "[Settings]\nauto_rotate = true\npreserve_formatting = 1\ninclude_metadata = TRUE\noverwrite = True\n");
  EXPECT_EQ(r.values.at("auto_rotate"), SettingValue(false));
  EXPECT_EQ(r.values.at("preserve_formatting"), SettingValue(false));
  EXPECT_EQ(r.values.at("include_metadata"), SettingValue(false));
  EXPECT_EQ(r.values.at("overwrite"), SettingValue(true));
  EXPECT_EQ(r.values.at("show_notification"), SettingValue(true)) << "missing: its default";
}

TEST(SettingsFileTest, ChoicesMatchWithoutLetterCaseAndAnUnknownOneKeepsTheValue) {
  const Imported r = import_text("[Settings]\nquality = very high (600 DPI)\npagesize = B5\ntimeout = NO TIMEOUT\n");
  EXPECT_TRUE(r.report.ok);
  // The stored value takes the spelling of the choice list, not that of the file.
  EXPECT_EQ(r.values.at("quality"), SettingValue("Very High (600 DPI)"s));
  // An unknown choice and a missing key differ: B5 leaves Legal from before the import, not the
  // default A4, while the absent page_margins moves from Custom to its default.
  EXPECT_EQ(r.values.at("pagesize"), SettingValue("Legal"s)) << "B5 is no choice: the box keeps its value";
  EXPECT_EQ(r.values.at("timeout"), SettingValue("No timeout"s));
  EXPECT_EQ(r.values.at("page_margins"), SettingValue("Normal (1 inch)"s)) << "missing: its default";
}

TEST(SettingsFileTest, AWordForTheImageQualityStopsTheImportThere) {
  std::string text = kDefaultFile;
  // 16 is the length of the text being replaced. Letter and 1 GB differ from both the defaults and
  // the starting values, so they can only have come from this file.
  text.replace(text.find("img_quality = 95"), 16, "img_quality = high");
  text.replace(text.find("A4"), 2, "Letter");
  text.replace(text.find("512 MB"), 6, "1 GB");
  const Imported r = import_text(text);
  EXPECT_FALSE(r.report.ok);
  EXPECT_EQ(r.report.title, "Error");
  EXPECT_EQ(r.report.text, "Error importing settings: img_quality is not a whole number: 'high'");
  // Keys up to memory_limit took the file's values; from img_quality on nothing changed.
  SettingValues expected = all_changed();
  // These seven keys precede img_quality in the order of import. The ones after it keep their
  // earlier values and do not even fall back to defaults.
  for (const auto& [key, value] : SettingValues{{"output_type", "PDF"s},
                                                {"multipage", "As in original file"s},
                                                {"combined_file", "Combined.pdf"s},
                                                {"quality", "High (300 DPI)"s},
                                                {"pagesize", "Letter"s},
                                                {"timeout", "5 minutes"s},
                                                {"memory_limit", "1 GB"s}})
    expected[key] = value;
  EXPECT_EQ(r.values, expected);
}

TEST(SettingsFileTest, TheSliderHoldsNumbersToItsRange) {
  // Whole numbers outside 50 to 100 are pulled to the nearer end: 10 gives 50 and 1000 gives 100.
  // A number too long for the type ends at 100 instead of overflowing, and 080 is read as decimal.
  const std::vector<std::pair<std::string, long long>> cases = {
      {"80", 80}, {"+80", 80}, {"080", 80}, {"10", 50}, {"-5", 50}, {"1000", 100}, {"99999999999999999999999", 100}};
  for (const auto& [text, number] : cases)
    EXPECT_EQ(import_text("[Settings]\nimg_quality = " + text + "\n").values.at("img_quality"), SettingValue(number))
        << text;
  // Text that is not a plain whole number is refused outright rather than read up to the first odd
  // character, so 80% does not become 80.
  for (const std::string text : {"8.5", "80%", "", "0x50"})
    EXPECT_FALSE(import_text("[Settings]\nimg_quality = " + text + "\n").report.ok) << text;
}

TEST(SettingsFileTest, ReadsHandWrittenFiles) {
  // Mixes what an editor may leave behind: a byte order mark, both kinds of line end, a colon as
  // separator, indented lines, other letter case in keys and an unknown key, which is passed over.
  const Imported r = import_text(
      "\xEF\xBB\xBF# written by hand\r\n"
      "[Other]\r\n"
      "pagesize = A5\r\n"
      "[Settings]\r\n"
      "; a comment\r\n"
      "  PageSize: letter  \r\n"
      "\tpage_orientation=Landscape\r\n"
      "Combined_File = a ;b #c.pdf\r\n"
      "colour = red\r\n"
      "[Settings.extra]\n"
      "overwrite = True\n");
  ASSERT_TRUE(r.report.ok) << r.report.text;
  EXPECT_EQ(r.values.at("pagesize"), SettingValue("Letter"s));
  EXPECT_EQ(r.values.at("page_orientation"), SettingValue("Landscape"s)) << "an indented line is a key line";
  EXPECT_EQ(r.values.at("combined_file"), SettingValue("a ;b #c.pdf"s)) << "no inline comments";
  // The import starts with overwrite on. It ends off because [Settings] lacks the key and the
  // default applies; had [Settings.extra] counted as part of it, the value would be true.
  EXPECT_EQ(r.values.at("overwrite"), SettingValue(false)) << "other sections are ignored";
}

TEST(SettingsFileTest, MalformedFilesChangeNothingAndSayWhere) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"pagesize = A5\n[Settings]\n", "line 1: text before the first section header"},
      {"[Settings]\n[Other]\n\n[Settings]\n", "line 4: section [Settings] given twice"},
      {"[Settings]\npagesize = A5\nPAGESIZE = A3\n", "line 3: key 'PAGESIZE' given twice in section [Settings]"},
      {"[Settings]\n[Other]\nx = 1\nx : 2\n", "line 4: key 'x' given twice in section [Other]"},
      {"[Settings]\npagesize A5\n", "line 2: neither a section header, a key line nor a comment"},
      {"[Settings\npagesize = A5\n", "line 1: neither a section header, a key line nor a comment"},
      {"[Settings]\r\rjunk\r", "line 3: neither a section header, a key line nor a comment"},
      {"[Settings]\npagesize = A\xff\n", "line 2 is not UTF-8 text"},
      {"[Settings]\npagesize = A\0""4\n"s, "line 2 is not UTF-8 text"},
  };
  for (const auto& [text, reason] : cases) {
    const Imported r = import_text(text);
    EXPECT_FALSE(r.report.ok);
    EXPECT_EQ(r.report.text, "Error importing settings: " + reason);
    EXPECT_EQ(r.report.reason, reason);
    // The text is checked to its end before any value is applied, so even valid keys ahead of the
    // bad line have no effect.
    EXPECT_EQ(r.values, all_changed()) << reason;
  }
}

// Output names that would lead out of the output folder are refused like a malformed
// file; a nested subfolder and names with blanks or other scripts are not.
TEST(SettingsFileTest, OutputNamesThatLeadOutAreRefusedBothWays) {
  for (const std::string key : {"filename_pattern", "combined_file", "subfolder_name"}) {
    for (const std::string value : {"../x", "a/b", "/etc/x", "..", ".", "pdf/2026", "Grüße scan.pdf"}) {
      // The expected outcome comes from the naming rule itself, empty meaning allowed. What is
      // tested is that import, export and unsafe_value all follow that rule and pass its words on.
      const std::string why = unsafe_output_setting(key, value);
      const Imported r = import_text("[Settings]\n" + key + " = " + value + "\n");
      SettingValues values = SettingsFile::defaults();
      values[key] = value;
      TempDir dir;
      const SettingsFileReport exported = SettingsFile::export_to(dir / "s.ini", values);
      if (why.empty()) {
        EXPECT_TRUE(r.report.ok) << key << "=" << value;
        EXPECT_EQ(r.values.at(key), SettingValue(value));
        EXPECT_TRUE(exported.ok) << key << "=" << value;
      } else {
        EXPECT_EQ(r.report.text, "Error importing settings: " + why);
        // The name check runs before values are applied, unlike the check of img_quality, which
        // leaves the earlier keys changed.
        EXPECT_EQ(r.values, all_changed()) << "nothing changes, also not the keys before it";
        EXPECT_EQ(exported.text, "Error exporting settings: " + why);
        EXPECT_TRUE(dir.files().empty());
      }
      // All other keys hold defaults here, so the single changed value is the one that can be
      // reported.
      EXPECT_EQ(SettingsFile::unsafe_value(values), why);
    }
  }
  // The table meets both outcomes for one value.
  EXPECT_EQ(unsafe_output_setting("subfolder_name", "pdf/2026"), "");
  // The pair of fixed expectations keeps the loop honest: if the rule gave one answer for
  // everything, one of its two branches would go untested.
  EXPECT_NE(unsafe_output_setting("filename_pattern", "pdf/2026"), "");
}

TEST(SettingsFileTest, ExportFailuresNameTheCauseAndLeaveNothingBehind) {
  TempDir dir;
  SettingValues values = SettingsFile::defaults();
  SettingsFileReport r = SettingsFile::export_to(dir / "missing/s.ini", values);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.title, "Error");
  // The slash binds tighter than the plus, so the closing quote is joined to the path first and
  // the whole is then appended to the message.
  EXPECT_EQ(r.text, "Error exporting settings: No such file or directory: '" + dir / "missing/s.ini'");

  std::filesystem::create_directory(dir / "taken");
  r = SettingsFile::export_to(dir / "taken", values);
  EXPECT_EQ(r.text, "Error exporting settings: Is a directory: '" + dir / "taken'");

  // One key takes one line in the file, so a value with a line break would come back cut or as a
  // malformed line. It is refused before anything is written.
  values["filename_pattern"] = "two\nlines";
  r = SettingsFile::export_to(dir / "s.ini", values);
  EXPECT_EQ(r.text, "Error exporting settings: filename_pattern holds a line break, which a settings file cannot carry");
  // Just the folder made above remains after three failures, with no partly written file beside
  // it.
  EXPECT_EQ(dir.files(), std::vector<std::string>{"taken"});
}

TEST(SettingsFileTest, ExportReplacesAFileAndKeepsItsPermissions) {
  TempDir dir;
  const std::string path = dir.write("s.ini", "old");
  ::chmod(path.c_str(), 0640);
  // The new content goes through a staging file, so the old file's mode has to be carried over
  // explicitly. 0640 is used because a newly created file would seldom have it by chance.
  ASSERT_TRUE(SettingsFile::export_to(path, SettingsFile::defaults()).ok);
  EXPECT_EQ(test::read_file(path), kDefaultFile);
  struct stat st {};
  ::stat(path.c_str(), &st);
  // The mask drops the file type bits, which st_mode holds along with the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(SettingsFileTest, TheRecordsValuesFallBackToDefaults) {
  ConversionSettings settings;
  settings.set("pagesize", "Letter"s);
  settings.set("img_quality", "many"s);  // another type: read as the default
  const SettingValues values = SettingsFile::values_of(settings);
  // Two settings were given, yet all 19 keys of the file are present, with defaults for the rest.
  EXPECT_EQ(values.size(), 19u);
  EXPECT_EQ(values.at("pagesize"), SettingValue("Letter"s));
  EXPECT_EQ(values.at("img_quality"), SettingValue(95LL));
}

}  // namespace
}  // namespace talvorin
