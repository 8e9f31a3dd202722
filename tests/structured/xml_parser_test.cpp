// The XML parser module: libxml2 with the network, external entities and external
// DTDs shut off, writing documents back formatted.
#include "backends/api/xml_parser.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

#include "support/test_support.h"

namespace talvorin {
namespace {

using test::TempDir;

class XmlParserTest : public testing::Test {
 protected:
  // Each call overwrites the same doc.xml. It lies in the directory where the tests put their
  // other files, so a relative reference in the document would find them.
  std::string format(const std::string& content) { return parser->format_file(in.write("doc.xml", content)); }
  std::string failure(const std::string& content) {
    try {
      format(content);
    } catch (const std::runtime_error& e) {
      return e.what();
    }
    // Returned as a value, so that a document accepted by mistake shows up in the comparison of
    // messages.
    return "(no failure)";
  }

  std::shared_ptr<BackendRegistry> registry = test::registry_with({"xml-parser"});
  // The pointer comes from the registry, which the fixture keeps for as long as the parser is
  // used. It is null when the module did not load.
  backends::XmlParser* parser = registry->get<backends::XmlParser>();
  TempDir in;
};

TEST_F(XmlParserTest, ElementsHoldingOnlyElementsAreIndented) {
  ASSERT_NE(parser, nullptr) << registry->load_error("xml-parser");
  EXPECT_EQ(format("<root><first a=\"1\">one</first><second/></root>"),
            "<root>\n  <first a=\"1\">one</first>\n  <second/>\n</root>\n");
  // The text beside b makes the content of a mixed, and added white space would change it. This
  // holds for the whole subtree: b has only an element inside, yet is not indented either.
  EXPECT_EQ(format("<a><b><c/></b>text<d/></a>"), "<a><b><c/></b>text<d/></a>\n")
      << "mixed content is written as it stands";
}

TEST_F(XmlParserTest, DocumentTypeCommentsAndInstructionsStayTheDeclarationGoes) {
  // The byte 0xE9 is é in ISO-8859-1 and would be invalid UTF-8 here, so the declared encoding
  // must be honoured. The line breaks and tab inside the root are text, which is why they survive
  // unindented.
  const std::string doc =
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
      "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
      "<!-- before -->\n<?style sheet?>\n"
      "<fontconfig>\n\t<dir>caf\xe9</dir>\n</fontconfig>\n<!-- after -->\n";
  EXPECT_EQ(format(doc),
            "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
            "<!-- before -->\n<?style sheet?>\n"
            "<fontconfig>\n\t<dir>café</dir>\n</fontconfig>\n<!-- after -->\n")
      << "read in its declared encoding, written as UTF-8, its own white space kept";
}

TEST_F(XmlParserTest, ReferencesInTextStayAsWritten) {
  // Several of these spellings decode to the same character, "<", so a parser that resolved them
  // could not write back which one was used.
  EXPECT_EQ(format("<r>1 &#60; 2 &#x3C; 3 &lt; 4 &#0060; &#233; &#38;amp; &quot;&#60;&#60;&gt;;</r>"),
            "<r>1 &#60; 2 &#x3C; 3 &lt; 4 &#0060; &#233; &#38;amp; &quot;&#60;&#60;&gt;;</r>\n");
  // Inside CDATA and comments "&#60;" is five ordinary characters and not a reference, so any
  // special handling of references must leave it alone.
  EXPECT_EQ(format("<r><![CDATA[&#60;]]>x<!-- &#60; --></r>"), "<r><![CDATA[&#60;]]>x<!-- &#60; --></r>\n");
}

TEST_F(XmlParserTest, ExternalEntitiesAndDtdsAreNeverRead) {
  const std::string secret = in.write("secret.txt", "TOP-SECRET-CONTENT");
  in.write("defs.dtd", "<!ENTITY inner \"FROM-THE-DTD\">");
  // Five ways out of the document: the external DTD, a file address, a relative name, a network
  // address, and a parameter entity that is used within the DTD itself.
  const std::string doc = "<!DOCTYPE r SYSTEM \"" + in / "defs.dtd" + "\" [\n"
                          "<!ENTITY local SYSTEM \"file://" + secret + "\">\n"
                          "<!ENTITY relative SYSTEM \"secret.txt\">\n"
                          "<!ENTITY remote SYSTEM \"http://127.0.0.1:9/x\">\n"
                          "<!ENTITY % parameter SYSTEM \"file://" + secret + "\"> %parameter;\n"
                          "]>\n<r><a>&local;</a><b>&relative;&remote;</b></r>\n";
  const std::string text = format(doc);
  EXPECT_NE(text.find("<a>&local;</a>"), std::string::npos) << text;
  EXPECT_NE(text.find("<b>&relative;&remote;</b>"), std::string::npos) << text;
  EXPECT_EQ(text.find("TOP-SECRET"), std::string::npos) << text;
  // Here the only declaration of the entity is in a DTD that exists on disk, so an unchanged
  // reference shows that the file was not used.
  EXPECT_EQ(format("<!DOCTYPE r SYSTEM \"" + in / "defs.dtd" + "\"><r>&inner;</r>"),
            "<!DOCTYPE r SYSTEM \"" + in / "defs.dtd" + "\">\n<r>&inner;</r>\n")
      << "the external DTD's declarations stay unknown";
}

TEST_F(XmlParserTest, EntityExpansionIsBoundedAndNeverWritten) {
  std::string laughs = "<!DOCTYPE r [\n<!ENTITY l0 \"lol\">\n";
  for (int i = 1; i <= 9; ++i) {
    laughs += "<!ENTITY l" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) laughs += "&l" + std::to_string(i - 1) + ";";
    laughs += "\">\n";
  }
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(failure(laughs + "]>\n<r>&l9;</r>"), "Detected an entity reference loop, line 13, column 8");
  const std::string modest = format(laughs + "]>\n<r>&l1;</r>");
  EXPECT_THAT(modest, testing::EndsWith("]>\n<r>&l1;</r>\n")) << "a modest nesting is written unexpanded";
  // The declarations contain "lol" just once, so two in a row could come only from expanding l1.
  EXPECT_THAT(modest, testing::Not(testing::HasSubstr("lollol")));

  std::string quadratic = "<!DOCTYPE r [<!ENTITY a \"" + std::string(20000, 'x') + "\">]><r>";
  for (int i = 0; i < 20000; ++i) quadratic += "&a;";
  const std::string text = format(quadratic + "</r>");
  // The source is a little over 80,000 characters and its expansion 400 million. Unlike the SVG
  // converter, which must expand entities to draw them, the formatter accepts this document
  // because it writes the references back.
  EXPECT_LT(text.size(), 100000u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(XmlParserTest, FailuresCarryLibxml2sMessageLineAndColumn) {
  EXPECT_EQ(failure("<r>\n  <a></b>\n</r>"), "Opening and ending tag mismatch: a line 2 and b, line 2, column 10");
  EXPECT_EQ(failure(""), "Document is empty, line 1, column 1");
  try {
    // A file that cannot be found is reported with its path and without a line or column, as no
    // parsing took place.
    parser->format_file("/nonexistent/doc.xml");
    ADD_FAILURE() << "no failure";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "No such file or directory: '/nonexistent/doc.xml'");
  }
}

}  // namespace
}  // namespace talvorin
