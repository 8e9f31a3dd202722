/*
 * Reads XML parts out of zip packages in two ways, as a whole tree through parse_part and node by
 * node through PartReader, and checks that both see the same content and refuse the same input.
 * The fixture writes each text as part.xml into a fresh zip, and Package supplies the bytes to
 * either reader. Refusals are compared by their exception messages: DTDs, malformed or too deeply
 * nested XML, broken encodings and parts that inflate too far.
 */
#include "backends/common/package_xml.h"

#include <fcntl.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/test_support.h"
#include "support/zip_writer.h"

namespace talvorin::test {
namespace {

using backends::zip::Package;
using namespace backends::xml;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kNs = "urn:test";

// Every element and text of a part, streamed: "<a>", "text", ...
std::vector<std::string> stream_nodes(Package& package, const std::string& part) {
  // Collects element names and text in document order. Closing tags add nothing, and a parse error
  // leaves as an exception from next(), so no partial list is returned.
  PartReader reader(package, part);
  std::vector<std::string> nodes;
  while (reader.next()) {
    if (reader.type() == XML_READER_TYPE_ELEMENT) nodes.push_back("<" + std::string(reader.local_name()) + ">");
    if (reader.type() == XML_READER_TYPE_TEXT) nodes.emplace_back(reader.value());
  }
  return nodes;
}

class PackageXml : public ::testing::Test {
 protected:
  std::string package_of(const std::string& xml) {
    const std::string path = dir_ / "p.zip";
    write_zip(path, {{"part.xml", xml}});
    return path;
  }
  TempDir dir_;
};

TEST_F(PackageXml, TreeAndStreamReadTheSameNodes) {
  Package package(package_of(std::string("<r xmlns:t=\"") + kNs + "\" id=\"7\"><t:a t:k=\"v\">x &amp; y</t:a><![CDATA[<z>]]></r>"));
  Document doc = parse_part(package, "part.xml");
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  EXPECT_EQ(local_name(root), "r");
  EXPECT_EQ(attribute(root, "", "id"), "7");
  // The first child is the element itself because the XML has no white space between the tags.
  EXPECT_TRUE(is_element(root->children, kNs, "a"));
  EXPECT_EQ(attribute(root->children, kNs, "k"), "v");
  // An attribute with a prefix belongs to its namespace and is not found under the empty one.
  EXPECT_EQ(attribute(root->children, "", "k"), std::nullopt);

  // The entity arrives resolved and the CDATA section comes as ordinary text, so callers need no
  // case of their own for it.
  EXPECT_THAT(stream_nodes(package, "part.xml"), ::testing::ElementsAre("<r>", "<a>", "x & y", "<z>"));
  PartReader reader(package, "part.xml");
  // A reader starts before the first node: next() has to be called once to stand on the root, and
  // attributes are read from the element it stands on.
  ASSERT_TRUE(reader.next());
  EXPECT_EQ(reader.attribute("", "id"), "7");
  ASSERT_TRUE(reader.next());
  EXPECT_TRUE(reader.is_element(kNs, "a"));
  EXPECT_EQ(reader.attribute(kNs, "k"), "v");
}

// Nothing a part declares reaches outside it or multiplies: a tree is refused before
// a single declaration is read; a stream as soon as its DTD shows, or earlier, when
// libxml2's own guards find entities that multiply.
TEST_F(PackageXml, RefusesEveryDtd) {
  // Each entity repeats the one before it ten times: a is 10 characters, b 100, and h would be 100
  // million from a text of a few hundred bytes.
  const std::string laughs =
      "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
      "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">"
      "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\"><!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">]><r>&h;</r>";
  // The file really exists and can be read, so the refusals below are not just failures to open
  // it.
  const std::string secret = dir_.write("secret.txt", "SECRET");
  const std::string external = "<!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + secret + "\">]><r>&x;</r>";
  const std::string parameter = "<!DOCTYPE r [<!ENTITY % p SYSTEM \"file://" + secret + "\"> %p;]><r/>";
  const std::string external_dtd = "<!DOCTYPE r SYSTEM \"http://127.0.0.1:9/r.dtd\"><r/>";
  for (const std::string& xml : {laughs, external, parameter, external_dtd}) {
    SCOPED_TRACE(xml);
    const std::string path = package_of(xml);
    Package package(path);
    const std::string refusal = "part.xml declares a DTD, which package parts never do: '" + path + "'";
    EXPECT_EQ(thrown_message([&] { parse_part(package, "part.xml"); }), refusal);
    const std::string streamed = thrown_message([&] { stream_nodes(package, "part.xml"); });
    EXPECT_TRUE(streamed == refusal || streamed.find("Detected an entity reference loop") != std::string::npos)
        << streamed;
  }
}

TEST_F(PackageXml, MalformedAndTooDeepPartsFailWithTheirLine) {
  // 300 levels lie beyond the parser's limit of 256, although every tag is closed properly.
  std::string deep;
  for (int i = 0; i < 300; ++i) deep += "<d>";
  for (int i = 0; i < 300; ++i) deep += "</d>";
  // The empty part has no detail to look for. An empty substring matches any message, so this row
  // checks just the general one.
  for (const auto& [xml, detail] :
       {std::pair<std::string, std::string>{"<r>\n<a></b></r>", "line 2: Opening and ending tag mismatch"},
        {"<r>&nope;</r>", "line 1: Entity 'nope' not defined"},
        {deep, "Excessive depth in document: 256"},
        {"", ""}}) {
    SCOPED_TRACE(xml.substr(0, 40));
    const std::string path = package_of(xml);
    Package package(path);
    EXPECT_THAT(thrown_message([&] { parse_part(package, "part.xml"); }),
                HasSubstr("part.xml is not well-formed XML ("));
    EXPECT_THAT(thrown_message([&] { parse_part(package, "part.xml"); }), HasSubstr(detail));
    EXPECT_THAT(thrown_message([&] { stream_nodes(package, "part.xml"); }), HasSubstr(detail));
    // libxml2's own text for excessive depth recommends a parser option, which means nothing to
    // somebody converting a file and must be cut off.
    EXPECT_THAT(thrown_message([&] { parse_part(package, "part.xml"); }), Not(HasSubstr("XML_PARSE_HUGE")));
    EXPECT_THAT(thrown_message([&] { stream_nodes(package, "part.xml"); }), Not(HasSubstr("XML_PARSE_HUGE")));
  }
}

// libxml2 reports a failed encoding conversion outside the parser; it must not reach
// standard error, where the command line shows its own messages.
TEST_F(PackageXml, EncodingFailuresStayQuiet) {
  // The byte FF cannot begin a character in EUC-JP, so the conversion fails inside the text.
  Package package(package_of("<?xml version=\"1.0\" encoding=\"EUC-JP\"?><r>\xFF\xFF\x02\x71</r>"));
  const std::string captured = dir_ / "stderr";
  // Output is caught at the descriptor, since a C library writes there without passing through C++
  // streams. The saved duplicate lets standard error be put back before the checks, and
  // thrown_message catches the exceptions, so the restoring lines are reached.
  const int saved = ::dup(2);
  const int file = ::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(file, 2);
  const std::string tree = thrown_message([&] { parse_part(package, "part.xml"); });
  const std::string stream = thrown_message([&] { stream_nodes(package, "part.xml"); });
  ::dup2(saved, 2);
  ::close(file);
  ::close(saved);
  EXPECT_THAT(tree, HasSubstr("part.xml is not well-formed XML"));
  EXPECT_THAT(stream, HasSubstr("part.xml is not well-formed XML"));
  EXPECT_EQ(read_file(captured), "");
}

// A part of many rows streams through in pieces; a bomb of rows is refused while it
// streams (here with a low ratio, to be quick).
TEST_F(PackageXml, StreamsLargePartsAndRefusesBombs) {
  const std::string path = dir_ / "rows.zip";
  // The rows are given as one text and a count. The bomb has 64 MB divided by the 6 bytes of
  // "<row/>", about 11 million rows, and no closing tag, since reading must stop long before the
  // end.
  write_zip(path, {}, {{"rows.xml", "<rows>", "<row>1</row>", 200000, "</rows>"},
                       {"bomb.xml", "<rows>", "<row/>", (std::uint64_t{64} << 20) / 6, ""}});
  Package package(path);
  PartReader reader(package, "rows.xml");
  int rows = 0;
  while (reader.next()) rows += reader.is_element("", "row");
  // The exact number also shows that a row counts once and not again at its closing tag.
  EXPECT_EQ(rows, 200000);

  backends::zip::Limits limits;
  // Beyond the first megabyte the part may inflate to 20 times what was read for it, which such
  // repetition exceeds at once. That is why less than 8 of the 64 MB is inflated.
  limits.ratio = 20;
  limits.ratio_free_bytes = 1 << 20;
  Package strict(path, limits);
  EXPECT_THAT(thrown_message([&] { stream_nodes(strict, "bomb.xml"); }),
              HasSubstr("Refusing a likely zip bomb: bomb.xml inflates beyond 20 times its compressed size"));
  EXPECT_LT(strict.inflated_bytes(), 8u << 20);
}

}  // namespace
}  // namespace talvorin::test
