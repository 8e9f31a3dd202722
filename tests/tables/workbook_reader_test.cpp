// The workbook reader, loaded as the converter loads it, on workbooks saved by
// LibreOffice Calc and on packages built here; and its cell texts alone.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "backends/api/workbook_reader.h"
#include "backends/workbook-reader/cell_text.h"
#include "support/test_support.h"
#include "tables/workbook_packages.h"

namespace talvorin {
namespace {

using namespace backends::workbook;
using Rows = std::vector<std::vector<std::string>>;
using Shows = NumberFormat::Shows;

class WorkbookReaderTest : public testing::Test {
 protected:
  std::vector<backends::Sheet> read(const std::string& path, std::size_t rows = 200) { return reader->read(path, rows); }
  std::shared_ptr<BackendRegistry> registry = test::registry_with({"workbook-reader"});
  // Members are initialised in the order they are declared, so registry has to stand before this
  // one. The pointer is a plain one, and the registry is kept beside it for the length of the
  // test.
  backends::WorkbookReader* reader = registry->get<backends::WorkbookReader>();
  test::TempDir dir;
};

// Every row has all ten columns, with an empty string where a cell has no value. The formula
// results can be checked by hand: 1.5 * 421878 = 632817 and -0.25 * 3 = -0.75.
const Rows kPrices = {
    {"Item", "Price", "Count", "Bought", "At", "Stamp", "Paid", "Total", "Label", "Check"},
    {"Apple", "1.5", "421878", "2024-01-15", "13:45:30", "2024-03-01 08:05:00", "TRUE", "632817", "Apple!", "TRUE"},
    {"<b>Pear</b> & Co", "-0.25", "3", "1999-12-31", "", "", "FALSE", "-0.75", "plain bold end", "#DIV/0!"},
};
// Total, Label and Check are formulas; the second sheet's values start at B3 and
// leave a row empty.
const Rows kNotes = {{"Note", "Weight"}, {"Café über naïve", "0.1"}, {"", ""}, {"", "12345678901"}};

TEST_F(WorkbookReaderTest, XlsxAndXlsSavedByCalcGiveTheSameTables) {
  // An assertion and not an expectation, because read() goes through this pointer.
  ASSERT_NE(reader, nullptr);
  for (const char* name : {"two-sheets.xlsx", "two-sheets.xls"}) {
    SCOPED_TRACE(name);
    const auto sheets = read(test::fixture(std::string("tables/") + name));
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(sheets[0].name, "Prices");
    EXPECT_EQ(sheets[0].rows, kPrices);
    // The header counts as a used row.
    EXPECT_EQ(sheets[0].used_rows, 3u);
    EXPECT_EQ(sheets[1].name, "Notes & more");
    EXPECT_EQ(sheets[1].rows, kNotes);
    EXPECT_EQ(sheets[1].used_rows, 4u);
  }
}

TEST_F(WorkbookReaderTest, KeepsTheRowsAskedForAndCountsTheUsedRange) {
  for (const char* name : {"long-sheet.xlsx", "long-sheet.xls"}) {
    SCOPED_TRACE(name);
    const auto sheets = read(test::fixture(std::string("tables/") + name), 200);
    ASSERT_EQ(sheets.size(), 1u);
    // The count covers the whole used range, not just the 200 rows asked for.
    EXPECT_EQ(sheets[0].used_rows, 260u);
    // Asserted because the next line reads the row at index 199. Index 0 is the header, so that
    // row is item 199.
    ASSERT_EQ(sheets[0].rows.size(), 200u);
    EXPECT_THAT(sheets[0].rows[199], testing::ElementsAre("199", "Item 199", "248.75"));
  }
}

TEST_F(WorkbookReaderTest, AFileThatIsNoWorkbookFailsWithItsPath) {
  const std::string text = dir.write("notes.xlsx", "a,b\n1,2\n");
  EXPECT_THROW(
      try { read(text); } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Not an XLSX or XLS workbook: '" + text + "'");
        // Thrown again so that EXPECT_THROW still sees the exception after its text has been
        // compared.
        throw;
      },
      std::runtime_error);
  EXPECT_THROW(read(dir / "missing.xls"), std::runtime_error);
  // Eight opening bytes and five letters are the whole file, so it breaks off at once and must
  // fail like the others.
  EXPECT_THROW(read(dir.write("cut.xls", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + "short")),
               std::runtime_error);
}

// ---- packages built here

TEST_F(WorkbookReaderTest, ReadsWhatOtherProgramsWrite) {
  const std::string path = dir / "made.xlsx";
  test::write_zip(path, test::handmade_workbook());
  const auto sheets = read(path);
  // Three sheets are listed in the package; the chart sheet is left out.
  ASSERT_EQ(sheets.size(), 2u);
  EXPECT_EQ(sheets[0].name, "Second");
  // Used range C2:E4 (the formatted F4 holds no value); dates count from 1904;
  // a percentage shows its general form.
  EXPECT_EQ(sheets[0].rows, (Rows{{"2024-01-15", "", "1904-01-01 12:00:00"}, {"", "", ""}, {"", "36:00:00", "0.25"}}));
  EXPECT_EQ(sheets[1].name, "First");
  // These cells and rows carry no references, so each takes the place after the one before it. The
  // first row has two cells and is filled up to the three of the second.
  EXPECT_EQ(sheets[1].rows, (Rows{{"rich ", "a\rb_x0041_", ""}, {"inline", "#DIV/0!", "FALSE"}}));
}

// The handmade workbook with its sheet "Second" made of a row repeated.
std::string with_repeated_rows(const test::TempDir& dir, const std::string& row, std::uint64_t repeats) {
  const std::string path = dir / "repeated.xlsx";
  test::write_zip(path, test::without_part(test::handmade_workbook(), test::kSecondSheetPart),
                  {{test::kSecondSheetPart, "<worksheet xmlns=\"" + std::string(test::kSpreadsheetNs) + "\"><sheetData>",
                    row, repeats, "</sheetData></worksheet>"}});
  return path;
}

TEST_F(WorkbookReaderTest, AZipBombFailsWithItsReason) {
  const std::string row = "<row><c><v>1</v></c></row>";
  try {
    // The row is 26 bytes, so 67108864 / 26 gives 2581110 repeats, 4 bytes short of 64 MiB. The
    // text around the rows takes the part past that size.
    read(with_repeated_rows(dir, row, (std::uint64_t{64} << 20) / row.size()));
    FAIL() << "no failure";
  } catch (const std::runtime_error& e) {
    // The match stops before the limit itself, so the figure in the message is not pinned.
    EXPECT_THAT(e.what(), testing::HasSubstr("Refusing a likely zip bomb: book/s/b.xml inflates beyond"));
  }
}

TEST_F(WorkbookReaderTest, ALongSheetIsCountedWhileOnlyTheKeptRowsStay) {
  // 100,000 rows of a shared string each: only the kept rows' strings are looked up.
  const auto sheets = read(with_repeated_rows(dir, "<row><c t=\"s\"><v>0</v></c><c><v>7</v></c></row>", 100000), 50);
  EXPECT_EQ(sheets[0].used_rows, 100000u);
  ASSERT_EQ(sheets[0].rows.size(), 50u);
  // Shared string 0 of the handmade workbook is "zero". Index 49 is the last row kept.
  EXPECT_EQ(sheets[0].rows[49], (std::vector<std::string>{"zero", "7"}));
}

// ---- cell texts

TEST(CellTextTest, NumbersInTheirGeneralForm) {
  // At most 15 significant digits are kept, so 0.1 + 0.2 prints as 0.3. An exponent has a sign and
  // at least two digits, it sets in at 1e15, and negative zero loses its sign.
  const std::pair<double, const char*> cases[] = {
      {1.5, "1.5"},         {421878, "421878"},   {-0.25, "-0.25"},    {0, "0"},
      {-0.0, "0"},          {0.1 + 0.2, "0.3"},   {1e15, "1E+15"},     {12345678901234567890.0, "1.23456789012346E+19"},
      {1.5e-7, "1.5E-07"},  {100000, "100000"},   {-3, "-3"},          {0.573263888888889, "0.573263888888889"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(number_text(value), text) << value;
}

TEST(CellTextTest, FormatsThatShowDatesAndTimes) {
  // Letters count only where they are format codes. The d and y in "days", the d in [Red] and the
  // escaped h are not, so those formats show numbers. The letters mm mean months beside a day or
  // year and minutes beside hours or seconds.
  const std::pair<const char*, Shows> codes[] = {
      {"yyyy\\-mm\\-dd", Shows::Date},       {"m/d/yyyy", Shows::Date},           {"mmm yy", Shows::Date},
      {"[$-F800]dddd, mmmm dd, yyyy", Shows::Date},
      {"hh:mm:ss", Shows::Time},             {"mm:ss", Shows::Time},              {"h:mm AM/PM", Shows::Time},
      {"d\\.m\\.yyyy\\ hh:mm", Shows::DateTime},
      {"General", Shows::Number},            {"0.00", Shows::Number},             {"#,##0 \"days\"", Shows::Number},
      {"[Red]0.00;[Blue]-0.00", Shows::Number}, {"\"TRUE\";\"TRUE\";\"FALSE\"", Shows::Number},
      {"0.00E+00", Shows::Number},           {"@", Shows::Number},                {"0\\ \\h", Shows::Number},
  };
  for (const auto& [code, shows] : codes) EXPECT_EQ(format_of_code(code).shows, shows) << code;
  // The brackets let the hours run past 24 where a plain time would start again at zero.
  EXPECT_TRUE(format_of_code("[h]:mm:ss").elapsed_hours);
  for (unsigned id : {14u, 15u, 16u, 17u}) EXPECT_EQ(builtin_format(id).shows, Shows::Date);
  for (unsigned id : {18u, 19u, 20u, 21u, 45u, 46u, 47u}) EXPECT_EQ(builtin_format(id).shows, Shows::Time);
  EXPECT_EQ(builtin_format(22).shows, Shows::DateTime);
  // 13, 23, 44 and 48 sit right beside the date and time ids checked above, so a range that is one
  // too wide fails here.
  for (unsigned id : {0u, 1u, 2u, 9u, 13u, 23u, 44u, 48u, 49u}) EXPECT_EQ(builtin_format(id).shows, Shows::Number);
}

TEST(CellTextTest, SerialsAsIsoText) {
  // The second value of elapsed turns on running hours; the other formats leave it off.
  const NumberFormat date{Shows::Date}, time{Shows::Time}, both{Shows::DateTime}, elapsed{Shows::Time, true};
  EXPECT_EQ(value_text(45306, date, DateSystem::Since1900), "2024-01-15");
  EXPECT_EQ(value_text(45352.3368055556, both, DateSystem::Since1900), "2024-03-01 08:05:00");
  // The fraction of a day times 86400 is 49530 seconds, which is 13:45:30.
  EXPECT_EQ(value_text(0.573263888888889, time, DateSystem::Since1900), "13:45:30");
  EXPECT_EQ(value_text(0.99999999, time, DateSystem::Since1900), "00:00:00");  // rounds into the next day
  EXPECT_EQ(value_text(1.5, elapsed, DateSystem::Since1900), "36:00:00");
  EXPECT_EQ(value_text(1, date, DateSystem::Since1900), "1900-01-01");
  EXPECT_EQ(value_text(59, date, DateSystem::Since1900), "1900-02-28");
  // Serial 60 is a day that the calendar does not have but the 1900 system counts. Dates from 61
  // on have to allow for it, which is why 59, 60 and 61 are all checked.
  EXPECT_EQ(value_text(60, date, DateSystem::Since1900), "1900-02-29");
  EXPECT_EQ(value_text(61, date, DateSystem::Since1900), "1900-03-01");
  EXPECT_EQ(value_text(0, date, DateSystem::Since1904), "1904-01-01");
  // The same day as serial 45306 above: the two systems lie 1462 days apart.
  EXPECT_EQ(value_text(43844, date, DateSystem::Since1904), "2024-01-15");
  EXPECT_EQ(value_text(2958465, date, DateSystem::Since1900), "9999-12-31");
  // One past the last day of year 9999, so the number is shown in its general form. Negative
  // serials are treated alike.
  EXPECT_EQ(value_text(2958466, date, DateSystem::Since1900), "2958466");
  EXPECT_EQ(value_text(-1, date, DateSystem::Since1900), "-1");
  EXPECT_EQ(value_text(2.5, NumberFormat{}, DateSystem::Since1900), "2.5");
}

}  // namespace
}  // namespace talvorin
