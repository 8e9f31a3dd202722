/*
 * Builds an XLSX package in memory as a list of named parts, which the tests turn into a file with
 * the ZIP writer. A reader enters through the package relationships, reaches book/main.xml, and
 * resolves the sheet ids there through that part's own relationships to worksheets, strings and
 * styles. Ids, targets and part names must therefore agree across the strings below, because
 * nothing here checks them. A test can take one part out by name and write its own in that place.
 */
#include "tables/workbook_packages.h"

#include <algorithm>

namespace talvorin::test {

namespace {

const std::string kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const std::string kPackageRelNs = "http://schemas.openxmlformats.org/package/2006/relationships";
// A std::string, because two character pointers could not be joined with + in the texts below.
const std::string kMainNs = kSpreadsheetNs;

// The arguments go into the attributes unescaped, so they must not hold quotes, ampersands or
// angle brackets.
std::string relationship(const std::string& id, const std::string& type, const std::string& target) {
  return "<Relationship Id=\"" + id + "\" Type=\"" + kRelNs + "/" + type + "\" Target=\"" + target + "\"/>";
}

}  // namespace

std::string worksheet_xml(const std::string& rows) {
  return "<worksheet xmlns=\"" + kMainNs + "\"><sheetData>" + rows + "</sheetData></worksheet>";
}

// The workbook lists Second, Chart, First, while the ids and part names follow another order, so a
// reader has to go by the list and its relationships. The chart sheet is no table and leaves two
// sheets to read. Tests compare the exact cells, so a change here changes their expected rows.
std::vector<ZipPart> handmade_workbook() {
  // A cell's s counts from zero into cellXfs: s="2" is the third entry, number format 164, and
  // s="9" lies beyond the five entries. A cell of type "s" counts into the strings the same way: 1
  // is "ri" and "ch " joined without the phonetic text, and 2 decodes to a, a carriage return,
  // then b_x0041_.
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
      {"book/s/a.xml", worksheet_xml("<row><c t=\"s\"><v>1</v></c><c t=\"s\"><v>2</v></c></row>"
                                     "<row><c t=\"inlineStr\"><is><r><t>in</t></r><r><t>line</t></r></is></c>"
                                     "<c t=\"e\"><f>1/0</f><v>#DIV/0!</v></c><c t=\"b\"><v>0</v></c></row>")},
      {kSecondSheetPart,
       worksheet_xml("<row r=\"2\"><c r=\"C2\" s=\"1\"><v>43844</v></c><c r=\"E2\" s=\"2\"><v>0.5</v></c></row>"
                     "<row r=\"4\"><c r=\"D4\" s=\"3\"><v>1.5</v></c><c r=\"E4\" s=\"4\"><v>0.25</v></c>"
                     "<c r=\"F4\" s=\"9\"/></row>")},
      {"book/charts/c.xml", "<chartsheet xmlns=\"" + kMainNs + "\"/>"},
  };
}

// The list is taken by value, so the caller's own stays whole. A name that is not in it changes
// nothing.
std::vector<ZipPart> without_part(std::vector<ZipPart> parts, const std::string& name) {
  parts.erase(std::remove_if(parts.begin(), parts.end(), [&](const ZipPart& p) { return p.name == name; }), parts.end());
  return parts;
}

}  // namespace talvorin::test
