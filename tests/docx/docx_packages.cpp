/*
 * Assembles WordprocessingML by plain string concatenation, from the innermost markup outwards.
 * Paragraphs and tables form a body, document_xml wraps the body in a document, and docx_parts
 * sets that document beside a styles part and the relationships that join them. write_docx runs
 * these last steps and hands the parts to write_zip. Nothing is escaped on the way, so callers can
 * pass entities, CDATA or broken XML on purpose.
 */
#include "docx/docx_packages.h"

namespace talvorin::test {

std::string paragraph_xml(const std::string& style_id, const std::string& text) {
  std::string xml = "<w:p>";
  // Without w:pPr the paragraph names no style, so a reader has to fall back on the default one.
  if (!style_id.empty()) xml += "<w:pPr><w:pStyle w:val=\"" + style_id + "\"/></w:pPr>";
  return xml + "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>";
}

std::string table_xml(const std::vector<std::vector<std::string>>& rows) {
  std::string xml = "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr>";
  for (const auto& row : rows) {
    xml += "<w:tr>";
    for (const auto& cell : row) xml += "<w:tc>" + paragraph_xml("", cell) + "</w:tc>";
    xml += "</w:tr>";
  }
  return xml + "</w:tbl>";
}

std::string document_xml(const std::string& body) {
  // The std::string at the front turns the chain into string concatenation, as two bare literals
  // cannot be added. The bomb test cuts the result at <w:sectPr/> to get a body that is still
  // open, so that element has to stay right after the body content.
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>") + "<w:document xmlns:w=\"" +
         kWordNs +
         "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
         " xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\"><w:body>" +
         body + "<w:sectPr/></w:body></w:document>";
}

std::string styles_xml(const std::vector<std::pair<std::string, std::string>>& styles) {
  std::string xml = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:styles xmlns:w=\"") + kWordNs + "\">";
  bool first = true;
  for (const auto& [id, name] : styles) {
    // Only the first style is marked w:default, which is the one a paragraph without a style id
    // falls back on.
    xml += "<w:style w:type=\"paragraph\"" + std::string(first ? " w:default=\"1\"" : "") + " w:styleId=\"" + id +
           "\"><w:name w:val=\"" + name + "\"/></w:style>";
    first = false;
  }
  return xml + "</w:styles>";
}

std::string standard_styles_xml() {
  return styles_xml({{"Normal", "Normal"},
                     {"Title", "Title"},
                     {"Heading1", "Heading 1"},
                     {"Heading2", "Heading 2"},
                     {"Heading8", "Heading 8"},
                     {"TOCHeading", "TOC Heading"},
                     {"Heading1Char", "Heading 1 Char"},
                     {"TextBody", "Text Body"}});
}

std::vector<ZipPart> docx_parts(const std::string& document, const std::string& styles) {
  // The order matters to callers: tests edit these parts by index (0 content types, 1 package
  // relationships, 2 document relationships, 3 document, 4 styles) and drop the styles part with
  // pop_back.
  return {
      {"[Content_Types].xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
       "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
       "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
       "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
       "<Override PartName=\"/word/document.xml\" "
       "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
       "<Override PartName=\"/word/styles.xml\" "
       "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/></Types>"},
      {"_rels/.rels",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"rId1\" "
       "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
       "Target=\"word/document.xml\"/></Relationships>"},
      {"word/_rels/document.xml.rels",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
       "Target=\"styles.xml\"/></Relationships>"},
      {"word/document.xml", document},
      {"word/styles.xml", styles},
  };
}

std::string write_docx(const std::string& path, const std::string& body) {
  write_zip(path, docx_parts(document_xml(body)));
  return path;
}

}  // namespace talvorin::test
