/*
 * Builds a whole PDF as one string in three passes: object bodies are collected as text, then
 * written out while their byte offsets are noted, then the cross-reference table and trailer are
 * made from those offsets. An object's number is its place in the list plus one, so references
 * written into the bodies hold only while the order of the pushes stays as it is. Text and
 * information values go in unescaped and must suit a PDF literal string.
 */
#include "support/pdf_fixtures.h"

#include <cstdio>

namespace talvorin::test {

namespace {

// Six significant digits without trailing zeros: 595.0 gives "595", 841.89 stays "841.89".
std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

}  // namespace

std::string make_pdf(const std::vector<FixturePage>& pages, const std::map<std::string, std::string>& info,
                     const std::string& catalog_extra) {
  // Objects: 1 catalog, 2 page tree, 3 font, then per page its page and content, then info.
  std::vector<std::string> objects;
  std::string kids;
  const int first_page = 4;
  // Page i is object 4 + 2i and its content the next number, so two pages give "4 0 R 6 0 R ".
  for (std::size_t i = 0; i < pages.size(); ++i) kids += std::to_string(first_page + 2 * i) + " 0 R ";
  objects.push_back("<< /Type /Catalog /Pages 2 0 R " + catalog_extra + " >>");
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
  objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const FixturePage& p = pages[i];
    std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + number(p.size.width) + " " +
                       number(p.size.height) + "] /Resources << /Font << /F1 3 0 R >> >> /Contents " +
                       std::to_string(first_page + 2 * i + 1) + " 0 R";
    if (p.rotation) page += " /Rotate " + std::to_string(p.rotation);
    objects.push_back(page + " >>");
    // A page without text still gets a stream, of length 0, because its /Contents refers to one.
    std::string content = p.text.empty() ? "" : "BT /F1 12 Tf 50 50 Td (" + p.text + ") Tj ET";
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  }
  std::string info_dict = "<<";
  for (const auto& [key, value] : info) info_dict += " " + key + " (" + value + ")";
  info_dict += " >>";
  // Pushed last, so the trailer can name it by the object count.
  objects.push_back(info_dict);

  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t off : offsets) {
    char line[24];
    // Readers find entries by position, so each must be exactly 20 bytes, the space before the
    // line end included.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R /Info " +
         std::to_string(objects.size()) + " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

}  // namespace talvorin::test
