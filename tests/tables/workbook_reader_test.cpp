// The workbook reader, loaded as the converter loads it, on workbooks saved by
// LibreOffice Calc and on packages built here; and its cell texts alone.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "backends/api/workbook_reader.h"
#include "backends/workbook-reader/cell_text.h"
#include "support/test_support.h"
#include "support/zip_writer.h"

namespace talvorin {
namespace {

using namespace backends::workbook;
using Rows = std::vector<std::vector<std::string>>;
using Shows = NumberFormat::Shows;

class WorkbookReaderTest : public testing::Test {
 protected:
  std::vector<backends::Sheet> read(const std::string& path, std::size_t rows = 200) { return reader->read(path, rows); }
  std::shared_ptr<BackendRegistry> registry = test::registry_with({"workbook-reader"});
  backends::WorkbookReader* reader = registry->get<backends::WorkbookReader>();
  test::TempDir dir;
};

const Rows kPrices = {
    {"Item", "Price", "Count", "Bought", "At", "Stamp", "Paid", "Total", "Label", "Check"},
    {"Apple", "1.5", "421878", "2024-01-15", "13:45:30", "2024-03-01 08:05:00", "TRUE", "632817", "Apple!", "TRUE"},
    {"<b>Pear</b> & Co", "-0.25", "3", "1999-12-31", "", "", "FALSE", "-0.75", "plain bold end", "#DIV/0!"},
};
// Total, Label and Check are formulas; the second sheet's values start at B3 and
// leave a row empty.
const Rows kNotes = {{"Note", "Weight"}, {"Café über naïve", "0.1"}, {"", ""}, {"", "12345678901"}};

TEST_F(WorkbookReaderTest, XlsxAndXlsSavedByCalcGiveTheSameTables) {
  ASSERT_NE(reader, nullptr);
  for (const char* name : {"two-sheets.xlsx", "two-sheets.xls"}) {
    SCOPED_TRACE(name);
    const auto sheets = read(test::fixture(std::string("tables/") + name));
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(sheets[0].name, "Prices");
    EXPECT_EQ(sheets[0].rows, kPrices);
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
    EXPECT_EQ(sheets[0].used_rows, 260u);
    ASSERT_EQ(sheets[0].rows.size(), 200u);
    EXPECT_THAT(sheets[0].rows[199], testing::ElementsAre("199", "Item 199", "248.75"));
  }
}

TEST_F(WorkbookReaderTest, AFileThatIsNoWorkbookFailsWithItsPath) {
  const std::string text = dir.write("notes.xlsx", "a,b\n1,2\n");
  EXPECT_THROW(
      try { read(text); } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Not an XLSX or XLS workbook: '" + text + "'");
        throw;
      },
      std::runtime_error);
  EXPECT_THROW(read(dir / "missing.xls"), std::runtime_error);
  EXPECT_THROW(read(dir.write("cut.xls", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + "short")),
               std::runtime_error);
}

// ---- packages built here

const std::string kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const std::string kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const std::string kPackageRelNs = "http://schemas.openxmlformats.org/package/2006/relationships";

std::string relationship(const std::string& id, const std::string& type, const std::string& target) {
  return "<Relationship Id=\"" + id + "\" Type=\"" + kRelNs + "/" + type + "\" Target=\"" + target + "\"/>";
}

std::string worksheet(const std::string& rows) {
  return "<worksheet xmlns=\"" + kMainNs + "\"><sheetData>" + rows + "</sheetData></worksheet>";
}

// A workbook as Excel and others write it, with what LibreOffice leaves out: sheets
// listed apart from their part names, a chart sheet, absolute targets, the 1904
// date system, inline and rich strings, phonetic guides, escaped characters, cells
// and rows without references.
std::vector<test::ZipPart> handmade_workbook() {
  return {
      {"[Content_Types].xml", "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
      {"_rels/.rels", "<Relationships xmlns=\"" + kPackageRelNs + "\">" +
                          relationship("rId1", "officeDocument", "book/main.xml") + "</Relationships>"},
      {"book/main.xml",
       "<workbook xmlns=\"" + kMainNs + "\" xmlns:r=\"" + kRelNs + "\"><workbookPr date1904=\"1\"/><sheets>"
       "<sheet name=\"Second\" sheetId=\"2\" r:id=\"rId2\"/><sheet name=\"Chart\" sheetId=\"3\" r:id=\"rId3\"/>"
       "<sheet name=\"First\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
      {"book/_rels/main.xml.rels",
       "<Relationships xmlns=\"" + kPackageRelNs + "\">" + relationship("rId1", "worksheet", "/book/s/a.xml") +
           relationship("rId2", "worksheet", "s/../s/b.xml") + relationship("rId3", "chartsheet", "charts/c.xml") +
           relationship("rId4", "sharedStrings", "strings.xml") + relationship("rId5", "styles", "styles.xml") +
           "</Relationships>"},
      {"book/strings.xml", "<sst xmlns=\"" + kMainNs + "\"><si><t>zero</t></si>"
                           "<si><r><t>ri</t></r><r><rPr><b/></rPr><t xml:space=\"preserve\">ch </t></r>"
                           "<rPh sb=\"0\" eb=\"1\"><t>PHONETIC</t></rPh></si><si><t>a_x000D_b_x005F_x0041_</t></si></sst>"},
      {"book/styles.xml", "<styleSheet xmlns=\"" + kMainNs + "\"><numFmts><numFmt numFmtId=\"164\" "
                          "formatCode=\"yyyy-mm-dd hh:mm\"/></numFmts><cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/>"
                          "<xf numFmtId=\"164\"/><xf numFmtId=\"46\"/><xf numFmtId=\"10\"/></cellXfs></styleSheet>"},
      {"book/s/a.xml", worksheet("<row><c t=\"s\"><v>1</v></c><c t=\"s\"><v>2</v></c></row>"
                                 "<row><c t=\"inlineStr\"><is><r><t>in</t></r><r><t>line</t></r></is></c>"
                                 "<c t=\"e\"><f>1/0</f><v>#DIV/0!</v></c><c t=\"b\"><v>0</v></c></row>")},
      {"book/s/b.xml", worksheet("<row r=\"2\"><c r=\"C2\" s=\"1\"><v>43844</v></c><c r=\"E2\" s=\"2\"><v>0.5</v></c></row>"
                                 "<row r=\"4\"><c r=\"D4\" s=\"3\"><v>1.5</v></c><c r=\"E4\" s=\"4\"><v>0.25</v></c>"
                                 "<c r=\"F4\" s=\"9\"/></row>")},
      {"book/charts/c.xml", "<chartsheet xmlns=\"" + kMainNs + "\"/>"},
  };
}

TEST_F(WorkbookReaderTest, ReadsWhatOtherProgramsWrite) {
  const std::string path = dir / "made.xlsx";
  test::write_zip(path, handmade_workbook());
  const auto sheets = read(path);
  ASSERT_EQ(sheets.size(), 2u);
  EXPECT_EQ(sheets[0].name, "Second");
  // Used range C2:E4 (the formatted F4 holds no value); dates count from 1904;
  // a percentage shows its general form.
  EXPECT_EQ(sheets[0].rows, (Rows{{"2024-01-15", "", "1904-01-01 12:00:00"}, {"", "", ""}, {"", "36:00:00", "0.25"}}));
  EXPECT_EQ(sheets[1].name, "First");
  EXPECT_EQ(sheets[1].rows, (Rows{{"rich ", "a\rb_x0041_", ""}, {"inline", "#DIV/0!", "FALSE"}}));
}

TEST_F(WorkbookReaderTest, AZipBombFailsWithItsReason) {
  auto parts = handmade_workbook();
  parts.erase(std::remove_if(parts.begin(), parts.end(), [](const auto& p) { return p.name == "book/s/b.xml"; }),
              parts.end());
  const std::string path = dir / "bomb.xlsx";
  test::write_zip(path, parts,
                  {{"book/s/b.xml", "<worksheet xmlns=\"" + kMainNs + "\"><sheetData>",
                    "<row><c><v>1</v></c></row>", (std::uint64_t{64} << 20) / 26, "</sheetData></worksheet>"}});
  try {
    read(path);
    FAIL() << "no failure";
  } catch (const std::runtime_error& e) {
    EXPECT_THAT(e.what(), testing::HasSubstr("Refusing a likely zip bomb: book/s/b.xml inflates beyond"));
  }
}

TEST_F(WorkbookReaderTest, ALongSheetIsCountedWhileOnlyTheKeptRowsStay) {
  auto parts = handmade_workbook();
  parts.erase(std::remove_if(parts.begin(), parts.end(), [](const auto& p) { return p.name == "book/s/b.xml"; }),
              parts.end());
  const std::string path = dir / "long.xlsx";
  // 100,000 rows of a shared string each: only the kept rows' strings are looked up.
  test::write_zip(path, parts,
                  {{"book/s/b.xml", "<worksheet xmlns=\"" + kMainNs + "\"><sheetData>",
                    "<row><c t=\"s\"><v>0</v></c><c><v>7</v></c></row>", 100000, "</sheetData></worksheet>"}});
  const auto sheets = read(path, 50);
  EXPECT_EQ(sheets[0].used_rows, 100000u);
  ASSERT_EQ(sheets[0].rows.size(), 50u);
  EXPECT_EQ(sheets[0].rows[49], (std::vector<std::string>{"zero", "7"}));
}

// ---- cell texts

TEST(CellTextTest, NumbersInTheirGeneralForm) {
  const std::pair<double, const char*> cases[] = {
      {1.5, "1.5"},         {421878, "421878"},   {-0.25, "-0.25"},    {0, "0"},
      {-0.0, "0"},          {0.1 + 0.2, "0.3"},   {1e15, "1E+15"},     {12345678901234567890.0, "1.23456789012346E+19"},
      {1.5e-7, "1.5E-07"},  {100000, "100000"},   {-3, "-3"},          {0.573263888888889, "0.573263888888889"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(number_text(value), text) << value;
}

TEST(CellTextTest, FormatsThatShowDatesAndTimes) {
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
  EXPECT_TRUE(format_of_code("[h]:mm:ss").elapsed_hours);
  for (unsigned id : {14u, 15u, 16u, 17u}) EXPECT_EQ(builtin_format(id).shows, Shows::Date);
  for (unsigned id : {18u, 19u, 20u, 21u, 45u, 46u, 47u}) EXPECT_EQ(builtin_format(id).shows, Shows::Time);
  EXPECT_EQ(builtin_format(22).shows, Shows::DateTime);
  for (unsigned id : {0u, 1u, 2u, 9u, 13u, 23u, 44u, 48u, 49u}) EXPECT_EQ(builtin_format(id).shows, Shows::Number);
}

TEST(CellTextTest, SerialsAsIsoText) {
  const NumberFormat date{Shows::Date}, time{Shows::Time}, both{Shows::DateTime}, elapsed{Shows::Time, true};
  EXPECT_EQ(value_text(45306, date, DateSystem::Since1900), "2024-01-15");
  EXPECT_EQ(value_text(45352.3368055556, both, DateSystem::Since1900), "2024-03-01 08:05:00");
  EXPECT_EQ(value_text(0.573263888888889, time, DateSystem::Since1900), "13:45:30");
  EXPECT_EQ(value_text(0.99999999, time, DateSystem::Since1900), "00:00:00");  // rounds into the next day
  EXPECT_EQ(value_text(1.5, elapsed, DateSystem::Since1900), "36:00:00");
  EXPECT_EQ(value_text(1, date, DateSystem::Since1900), "1900-01-01");
  EXPECT_EQ(value_text(59, date, DateSystem::Since1900), "1900-02-28");
  EXPECT_EQ(value_text(60, date, DateSystem::Since1900), "1900-02-29");
  EXPECT_EQ(value_text(61, date, DateSystem::Since1900), "1900-03-01");
  EXPECT_EQ(value_text(0, date, DateSystem::Since1904), "1904-01-01");
  EXPECT_EQ(value_text(43844, date, DateSystem::Since1904), "2024-01-15");
  EXPECT_EQ(value_text(2958465, date, DateSystem::Since1900), "9999-12-31");
  EXPECT_EQ(value_text(2958466, date, DateSystem::Since1900), "2958466");
  EXPECT_EQ(value_text(-1, date, DateSystem::Since1900), "-1");
  EXPECT_EQ(value_text(2.5, NumberFormat{}, DateSystem::Since1900), "2.5");
}

}  // namespace
}  // namespace talvorin
