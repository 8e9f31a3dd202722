// XLSX packages built by the tests and the fuzz target, with what LibreOffice never
// writes.
#pragma once

#include <string>
#include <vector>

#include "support/zip_writer.h"

namespace talvorin::test {

inline constexpr const char* kSpreadsheetNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// The part of the sheet listed first, "Second".
inline constexpr const char* kSecondSheetPart = "book/s/b.xml";

// <worksheet> with these rows in its <sheetData>.
std::string worksheet_xml(const std::string& rows);

// A workbook as Excel and others write it: sheets listed apart from their part names,
// a chart sheet, relative and absolute targets, the 1904 date system, inline and rich
// strings, phonetic guides, escaped characters, cells and rows without references.
std::vector<ZipPart> handmade_workbook();

// The parts without the one of that name.
std::vector<ZipPart> without_part(std::vector<ZipPart> parts, const std::string& name);

}  // namespace talvorin::test
