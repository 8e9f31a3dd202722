// The docx-reader module, loaded for real: DOCX files written by LibreOffice Writer,
// and minimal packages built here for what Writer does not write.
#include "backends/api/docx_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "docx/docx_packages.h"
#include "support/test_support.h"
#include "support/zip_writer.h"

namespace talvorin::test {
namespace {

using backends::DocxBlock;
using backends::DocxDocument;
using backends::DocxParagraph;
using backends::DocxTable;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Rows = std::vector<std::vector<std::string>>;

// A block as text: "Style: text" for a paragraph, "[a | b / c | d]" for a table.
std::string describe(const DocxBlock& block) {
  // get_if gives null when the block holds a table, which leads on to the table form below. A
  // paragraph yields at least ": ", so a description is not empty even when style and text are.
  if (const auto* p = std::get_if<DocxParagraph>(&block)) return p->style + ": " + p->text;
  std::string text = "[";
  for (const auto& row : std::get<DocxTable>(block).rows) {
    // A size above 1 means an earlier row has already written something after the opening bracket,
    // so a separator is due.
    if (text.size() > 1) text += " / ";
    // Empty cells still get their bars, which lets a test see the column a merged cell leaves
    // blank: "a", "", "b" becomes "a |  | b".
    for (std::size_t i = 0; i < row.size(); ++i) text += (i ? " | " : "") + row[i];
  }
  return text + "]";
}

std::vector<std::string> described(const DocxDocument& document) {
  std::vector<std::string> out;
  for (const auto& block : document.body) out.push_back(describe(block));
  return out;
}

// Fixture that loads the module through a registry and gives each test its own temporary folder. A
// test builds a body or a list of parts, has it written there, and compares the blocks read back
// as text; failure_of serves the tests that expect a refusal.
class DocxReaderTest : public ::testing::Test {
 protected:
  DocxDocument read(const std::string& path) { return reader_->read(path); }
  std::vector<std::string> read_body(const std::string& body) {
    return described(read(write_docx(dir_ / "t.docx", body)));
  }
  std::string failure_of(const std::string& path) {
    return thrown_message([&] { read(path); });
  }
  // Each call writes to the same p.docx, so a test that needs several packages side by side gives
  // the others names of their own. Parts in the repeated list are described by a unit and a count
  // instead of their full content.
  std::string package(const std::vector<ZipPart>& parts, const std::vector<RepeatedPart>& repeated = {}) {
    const std::string path = dir_ / "p.docx";
    write_zip(path, parts, repeated);
    return path;
  }

  // Must stay above reader_: members are initialised in the order of declaration, and reader_ is a
  // plain pointer obtained from this registry.
  std::shared_ptr<BackendRegistry> registry_ = registry_with({"docx-reader"});
  backends::DocxReader* reader_ = registry_->get<backends::DocxReader>();
  TempDir dir_;
};

TEST_F(DocxReaderTest, ReadsWhatWriterWrote) {
  // A failed ASSERT leaves the test here, before read would go through a null pointer.
  ASSERT_NE(reader_, nullptr);
  // The expected list also fixes that an empty paragraph stays a block of its own ("Body Text: ")
  // and that a line break inside a table cell is kept as "\n".
  EXPECT_THAT(described(read(fixture("docx/features.docx"))),
              ElementsAre("Title: Quarterly Report", "Heading 1: Overview", "Normal: Profits <rose> & costs fell.",
                          "Heading 2: Details", "Heading 8: Deep heading", "TOC Heading: Contents",
                          "Body Text: Before the table",
                          "[Region | Sales | Notes / North and South |  | Tall / East\nand West | 12 <&> | ]",
                          "Body Text: After the table", "Body Text: Tab\tstop and break\nhere",
                          "Body Text: Visit our site on page 1.", "Body Text: Kept text added.", "Body Text: ",
                          "Body Text: The end"));
}

TEST_F(DocxReaderTest, ReadsATableOfContentsAndTablesInTheirPlaces) {
  const auto body = described(read(fixture("docx/report.docx")));
  // Guards the fixed indexes up to 6 that follow.
  ASSERT_GE(body.size(), 10u);
  EXPECT_EQ(body[0], "Title: Annual report in 4 parts");
  // The table of contents stands in a content control; its entries are a field's result.
  EXPECT_EQ(body[1], "TOC Heading: Contents");
  // The entry keeps the tab and the page number after it, since both belong to the field's result.
  EXPECT_EQ(body[2], "TOC 1: 1. Part 1\t1");
  EXPECT_EQ(body[5], "TOC 1: 4. Part 4\t4");
  EXPECT_EQ(body[6], "Heading 1: 1. Part 1");
  int tables = 0;
  for (std::size_t i = 0; i < body.size(); ++i) {
    // Only table descriptions start with a bracket. front() needs a non-empty string, which
    // describe provides for every block.
    if (body[i].front() != '[') continue;
    ++tables;
    EXPECT_THAT(body[i], HasSubstr("[Region | Sales | Costs | Notes / "));
    EXPECT_THAT(body[i - 1], HasSubstr("Body Text: "));  // the last item of the list before it
    // Only the end of the number is compared, so the same check fits the heading after each table,
    // whichever part it stands in.
    EXPECT_THAT(body[i + 1], HasSubstr(".2 Next steps"));
  }
  EXPECT_EQ(tables, 4);
}

TEST_F(DocxReaderTest, StyleIdsResolveToTheirNames) {
  // The default style comes first and has neither the id nor the name "Normal", so a reader that
  // assumed "Normal" for unstyled paragraphs would fail here.
  const std::string styles = styles_xml({{"Standard", "Default Text"}, {"TextBody", "Text Body"},
                                         {"Heading2", "heading 2"}, {"Caption1", "caption"}}) ;
  const std::string character_style =
      "<w:style w:type=\"character\" w:styleId=\"Strong\"><w:name w:val=\"Strong\"/></w:style>";
  // The three paragraphs expected as "Default Text" get there in different ways: "b" names no
  // style, "c" names an id that does not exist, and "d" names a character style, which does not
  // count for a paragraph.
  const std::string body = paragraph_xml("TextBody", "a") + paragraph_xml("", "b") + paragraph_xml("Nowhere", "c") +
                           paragraph_xml("Strong", "d") + paragraph_xml("Heading2", "e") +
                           paragraph_xml("Caption1", "f");
  std::string with_character_style = styles;
  // styles_xml writes paragraph styles only, so the character style is put in by hand just before
  // the closing tag.
  with_character_style.insert(with_character_style.find("</w:styles>"), character_style);
  // Word keeps some built-in names in lower case and shows them capitalised.
  EXPECT_THAT(described(read(package(docx_parts(document_xml(body), with_character_style)))),
              ElementsAre("Text Body: a", "Default Text: b", "Default Text: c", "Default Text: d", "Heading 2: e",
                          "Caption: f"));

  // Without styles, Word's built-in heading ids keep their names; the rest is Normal.
  auto parts = docx_parts(document_xml(paragraph_xml("Heading2", "x") + paragraph_xml("TextBody", "y") +
                                       paragraph_xml("Title", "z") + paragraph_xml("", "w")));
  // Removes word/styles.xml, the last part. The document's relationship to it stays, so the reader
  // meets a target that the package does not hold and must carry on without it.
  parts.pop_back();
  EXPECT_THAT(described(read(package(parts))), ElementsAre("Heading 2: x", "Normal: y", "Title: z", "Normal: w"));
}

// One row of the text tests: markup for the inside of a paragraph and the text it should give,
// without the style prefix that the test adds.
struct TextCase {
  const char* what;
  std::string runs;  // inside <w:p>
  std::string text;
};

// DocxReaderTest already derives from testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class DocxTextTest : public DocxReaderTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(DocxTextTest, RunsBecomeText) {
  EXPECT_THAT(read_body("<w:p>" + GetParam().runs + "</w:p>"), ElementsAre("Normal: " + GetParam().text));
}

// A complex field is spread over runs: begin, instruction, separate, result, end. What stands
// between begin and separate is the instruction and must not show up in the text; what stands
// between separate and end is the result.
const std::string kFieldBegin = "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>";
const std::string kFieldSeparate = "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>";
const std::string kFieldEnd = "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
std::string run(const std::string& text) { return "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>"; }
std::string instruction(const std::string& text) { return "<w:r><w:instrText>" + text + "</w:instrText></w:r>"; }

// Some cases rest on details. A page break gives a line break like any other w:br, and a no-break
// hyphen gives a plain "-". In the nested case the inner field sits in the outer one's
// instruction, so its result "inner" is dropped as well and only "outer" is left. Moved text
// counts where it arrives (moveTo), not where it left (moveFrom). Text box paragraphs are left out
// of the paragraph that anchors them, in the Choice and in the Fallback alike.
INSTANTIATE_TEST_SUITE_P(
    Features, DocxTextTest,
    ::testing::Values(
        TextCase{"tabs and breaks", "<w:r><w:t>a</w:t><w:tab/><w:t>b</w:t><w:br/><w:t>c</w:t><w:cr/><w:t>d</w:t>"
                                    "<w:br w:type=\"page\"/><w:t>e</w:t><w:noBreakHyphen/><w:t>f</w:t></w:r>",
                 "a\tb\nc\nd\ne-f"},
        TextCase{"field result, not instruction",
                 run("Page ") + kFieldBegin + instruction(" PAGE ") + kFieldSeparate + run("7") + kFieldEnd + run("."),
                 "Page 7."},
        TextCase{"nested fields", kFieldBegin + instruction(" IF ") + kFieldBegin + instruction(" DATE ") +
                                      kFieldSeparate + run("inner") + kFieldEnd + kFieldSeparate + run("outer") +
                                      kFieldEnd,
                 "outer"},
        TextCase{"field without result", run("a") + kFieldBegin + instruction(" PAGE ") + kFieldEnd + run("b"), "ab"},
        TextCase{"simple field", "<w:fldSimple w:instr=\" NUMPAGES \">" + run("12") + "</w:fldSimple>", "12"},
        TextCase{"tracked changes",
                 run("keep ") + "<w:del w:id=\"1\" w:author=\"a\"><w:r><w:delText>gone </w:delText></w:r></w:del>" +
                     "<w:ins w:id=\"2\" w:author=\"a\">" + run("new ") + "</w:ins>" + "<w:moveFrom w:id=\"3\">" +
                     run("away ") + "</w:moveFrom><w:moveTo w:id=\"4\">" + run("here") + "</w:moveTo>",
                 "keep new here"},
        TextCase{"hyperlinks, smart tags, content controls",
                 "<w:hyperlink w:anchor=\"x\">" + run("link ") + "</w:hyperlink><w:smartTag w:element=\"City\">" +
                     run("Paris ") + "</w:smartTag><w:sdt><w:sdtPr><w:alias w:val=\"Name\"/></w:sdtPr><w:sdtContent>" +
                     run("filled") + "</w:sdtContent></w:sdt>",
                 "link Paris filled"},
        TextCase{"text boxes, drawings and fallbacks",
                 run("before ") +
                     "<w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><w:txbxContent>" +
                     paragraph_xml("", "boxed") + "</w:txbxContent></w:drawing></mc:Choice><mc:Fallback><w:pict>" +
                     "<w:txbxContent>" + paragraph_xml("", "boxed") + "</w:txbxContent></w:pict></mc:Fallback>" +
                     "</mc:AlternateContent></w:r>" + run("after"),
                 "before after"},
        TextCase{"ruby base without its annotation",
                 "<w:r><w:ruby><w:rt>" + run("kan") + "</w:rt><w:rubyBase>" + run("漢") + "</w:rubyBase></w:ruby></w:r>",
                 "漢"},
        TextCase{"escaped and CDATA text", run("&lt;&amp;&gt; ") + "<w:r><w:t><![CDATA[<b>]]></w:t></w:r>", "<&> <b>"}),
    [](const auto& info) {
      std::string name;
      // GoogleTest accepts only letters, digits and underscores in these names: "field result, not
      // instruction" becomes "field_result__not_instruction". The cast matters because isalnum is
      // undefined for negative values, which a signed char can hold.
      for (const char* c = info.param.what; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      return name;
    });

TEST_F(DocxReaderTest, TablesKeepTheirGridAndPlace) {
  // Three grid columns. In row one "wide" spans columns 0 and 1, and "tall" opens a vertical merge
  // in column 2. In row two gridBefore skips column 0, "b" lands in column 1, and the bare vMerge
  // continues "tall", so its cell is blank. Row three stands in a content control and must still
  // be found as a row of this table.
  const std::string merged =
      "<w:tbl><w:tr><w:tc><w:tcPr><w:gridSpan w:val=\"2\"/></w:tcPr>" + paragraph_xml("", "wide") +
      "</w:tc><w:tc><w:tcPr><w:vMerge w:val=\"restart\"/></w:tcPr>" + paragraph_xml("", "tall") + "</w:tc></w:tr>" +
      "<w:tr><w:trPr><w:gridBefore w:val=\"1\"/></w:trPr><w:tc>" + paragraph_xml("", "b") +
      "</w:tc><w:tc><w:tcPr><w:vMerge/></w:tcPr>" + paragraph_xml("", "") + "</w:tc></w:tr>" +
      "<w:sdt><w:sdtContent><w:tr><w:tc>" + paragraph_xml("", "x") + table_xml({{"nested"}}) +
      paragraph_xml("", "y") + "</w:tc><w:tc><w:tcPr><w:gridSpan w:val=\"99999\"/></w:tcPr></w:tc></w:tr>" +
      "</w:sdtContent></w:sdt></w:tbl>";
  // The paragraphs around the table show that it stays in its place in the body and that its cell
  // paragraphs do not leak out as blocks.
  const auto body = read(write_docx(dir_ / "t.docx", paragraph_xml("", "one") + merged + paragraph_xml("", "two"))).body;
  ASSERT_EQ(body.size(), 3u);
  EXPECT_EQ(describe(body[0]), "Normal: one");
  EXPECT_EQ(describe(body[2]), "Normal: two");
  const Rows& rows = std::get<DocxTable>(body[1]).rows;
  // The rows are indexed below, so a wrong count has to end the test here.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"wide", "", "tall"}));
  EXPECT_EQ(rows[1], (std::vector<std::string>{"", "b", ""}));
  EXPECT_EQ(rows[2][0], "x\ny");  // the nested table is not read
  // One column for the first cell plus 64 for the second: the span of 99999 is cut to 64 instead
  // of growing the row to 100000 cells.
  EXPECT_EQ(rows[2].size(), 65u);  // a span beyond any real table is not believed
}

TEST_F(DocxReaderTest, BlockContentControlsAndCustomXmlKeepTheirParagraphs) {
  // Both wrappers are transparent: their paragraphs and tables become blocks of the body in
  // document order. The bookmark at the end gives no block.
  EXPECT_THAT(read_body("<w:sdt><w:sdtPr/><w:sdtContent>" + paragraph_xml("Heading1", "in control") +
                        table_xml({{"a", "b"}}) + "</w:sdtContent></w:sdt><w:customXml w:element=\"x\">" +
                        paragraph_xml("", "in custom") + "</w:customXml><w:bookmarkStart w:id=\"0\"/>"),
              ElementsAre("Heading 1: in control", "[a | b]", "Normal: in custom"));
}

TEST_F(DocxReaderTest, FindsTheMainPartThroughThePackage) {
  const std::string body = paragraph_xml("TextBody", "found");  // named only by the styles part
  // Renamed parts, named by relationships alone; styles in another folder.
  auto renamed = docx_parts(document_xml(body));
  // With no overrides left, the content types cannot name the main part, so only the relationships
  // can lead to it.
  renamed[0].content = "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>";
  // 17 is the length of "word/document.xml". The new target starts at the package root and is
  // percent-encoded, so it has to be decoded to match the part name "content/main part.xml" set
  // below.
  renamed[1].content.replace(renamed[1].content.find("word/document.xml"), 17, "/content/main%20part.xml");
  // A part's relationships live in a _rels folder beside it, under its own name plus ".rels". The
  // target is relative to the part's folder: from content/, "../look/./s.xml" comes to look/s.xml.
  renamed[2] = {"content/_rels/main part.xml.rels",
                "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                "<Relationship Id=\"a\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\""
                " Target=\"../look/./s.xml\"/></Relationships>"};
  renamed[3].name = "content/main part.xml";
  renamed[4].name = "look/s.xml";
  EXPECT_THAT(described(read(package(renamed))), ElementsAre("Text Body: found"));

  // No package relationships: the content types name the main part.
  auto typed = docx_parts(document_xml(body));
  // Index 1 is _rels/.rels. The override for /word/document.xml in the content types is then the
  // remaining pointer to the main part.
  typed.erase(typed.begin() + 1);
  EXPECT_THAT(described(read(package(typed))), ElementsAre("Text Body: found"));

  // Strict WordprocessingML.
  std::string strict = document_xml(body);
  // Only the document changes its namespace. The styles part keeps the usual one, so the reader
  // has to accept both within a single package.
  strict.replace(strict.find(kWordNs), std::string(kWordNs).size(), "http://purl.oclc.org/ooxml/wordprocessingml/main");
  auto strict_parts = docx_parts(strict);
  EXPECT_THAT(described(read(package(strict_parts))), ElementsAre("Text Body: found"));
}

// Relationships that lead outside the package are not followed, even where a careless
// reading would land on a part the package has.
TEST_F(DocxReaderTest, NeverLeavesThePackage) {
  // Each target has its trap. From word/, the second ".." climbs above the root, and a reader that
  // stopped at the root would find word/styles.xml. The next is a good part name, but its mode
  // says External. The last becomes a good part name once its scheme is dropped.
  for (const auto& [target, mode] : {std::pair<std::string, std::string>{"../../word/styles.xml", "Internal"},
                                     {"/word/styles.xml", "External"},
                                     {"file:///word/styles.xml", "Internal"}}) {
    SCOPED_TRACE(target);
    auto parts = docx_parts(document_xml(paragraph_xml("TextBody", "x")));
    parts[2].content =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"a\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\""
        " Target=\"" + target + "\" TargetMode=\"" + mode + "\"/></Relationships>";
    // "Normal" is the proof: had the styles part been reached, TextBody would read "Text Body".
    EXPECT_THAT(described(read(package(parts))), ElementsAre("Normal: x"));
  }
}

TEST_F(DocxReaderTest, RefusesWhatIsNotAWordDocument) {
  const std::string text = dir_.write("text.docx", "plain text\n");
  const std::string empty_zip = package({{"a.txt", "a"}});
  auto sheet_parts = docx_parts(document_xml(""));
  // 25 is the length of "wordprocessingml.document". Its first occurrence is in the main part's
  // override, so only that type changes, and it ends up as "spreadsheetml.sheet.main+xml".
  sheet_parts[0].content.replace(sheet_parts[0].content.find("wordprocessingml.document"), 25, "spreadsheetml.sheet");
  const std::string sheet = dir_ / "sheet.docx";
  write_zip(sheet, sheet_parts);
  auto missing_parts = docx_parts(document_xml(""));
  // Drops word/document.xml while the content types and the relationships still point to it.
  missing_parts.erase(missing_parts.begin() + 3);
  const std::string missing = dir_ / "missing.docx";
  write_zip(missing, missing_parts);
  const std::string not_word = dir_ / "not_word.docx";
  write_zip(not_word, docx_parts("<html><body/></html>"));
  const std::string malformed = dir_ / "malformed.docx";
  // The paragraph is left open, so the closing w:body tag does not match.
  write_zip(malformed, docx_parts(document_xml("<w:p>")));
  const std::string dtd = dir_ / "dtd.docx";
  std::string with_dtd = document_xml(paragraph_xml("", "&x;"));
  // A document type declaration must follow the XML declaration, hence the insertion two
  // characters past the start of "?>". The entity would pull in an outside file; the expected
  // message shows that the declaration alone is enough for a refusal.
  with_dtd.insert(with_dtd.find("?>") + 2, "<!DOCTYPE w:document [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>");
  write_zip(dtd, docx_parts(with_dtd));

  EXPECT_EQ(failure_of(text), "Not a zip archive: '" + text + "'");
  EXPECT_EQ(failure_of(empty_zip), "Not a Word document: the package names no main document part: '" + empty_zip + "'");
  EXPECT_EQ(failure_of(sheet), "Not a Word document: its main part word/document.xml is "
                               "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml: '" +
                                   sheet + "'");
  EXPECT_EQ(failure_of(missing), "The package has no part word/document.xml: '" + missing + "'");
  EXPECT_EQ(failure_of(not_word), "word/document.xml is not a WordprocessingML document: '" + not_word + "'");
  EXPECT_THAT(failure_of(malformed), HasSubstr("word/document.xml is not well-formed XML (line 1: "));
  EXPECT_EQ(failure_of(dtd), "word/document.xml declares a DTD, which package parts never do: '" + dtd + "'");
}

// Bombs: a part of repeated markup that holds nothing is refused while it inflates; one
// of empty paragraphs is refused when the body would hold too much.
TEST_F(DocxReaderTest, RefusesBombsWithinBounds) {
  // Everything up to and including the opening w:body tag, so the repeated units land directly in
  // the body.
  const std::string head = document_xml("").substr(0, document_xml("").find("<w:sectPr/>"));
  auto parts = docx_parts("");
  // Takes out the ordinary word/document.xml, since the repeated part below is written under the
  // same name.
  parts.erase(parts.begin() + 3);
  // 64 MiB / 32 is 2,097,152 copies of a 33-byte element, or about 66 MiB of markup that yields no
  // block and no text.
  const std::string markup = package(parts, {{"word/document.xml", head, "<w:proofErr w:type=\"spellStart\"/>",
                                               (std::uint64_t{64} << 20) / 32, ""}});
  EXPECT_THAT(failure_of(markup), HasSubstr("Refusing a likely zip bomb: word/document.xml inflates beyond 200 "
                                            "times its compressed size: '"));
  const std::string paragraphs = dir_ / "paragraphs.docx";
  // 256 MiB / 6 is 44,739,242 copies of the 6-byte "<w:p/>". None has any text, yet each adds a
  // block, so the limit has to count structure as well as text.
  write_zip(paragraphs, parts, {{"word/document.xml", head, "<w:p/>", (std::uint64_t{256} << 20) / 6, ""}});
  EXPECT_EQ(failure_of(paragraphs),
            "Refusing a document whose body holds more than 64 MB of text and structure: '" + paragraphs + "'");
}

}  // namespace
}  // namespace talvorin::test
