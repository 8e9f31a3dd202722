// Re-printing JSON: the layout, numbers and strings as the listing shows them, and
// the reader's failures with their line and column.
#include "converter/json_print.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace talvorin {
namespace {

TEST(JsonPrintTest, ObjectsAndArraysOpenOnTheLineAndCloseAtItsIndentation) {
  EXPECT_EQ(reprint_json(R"({"name": "Zoë", "tags": ["a", "b"], "empty": {}})"),
            "{\n"
            "  \"name\": \"Zoë\",\n"
            "  \"tags\": [\n"
            "    \"a\",\n"
            "    \"b\"\n"
            "  ],\n"
            "  \"empty\": {}\n"
            "}");
  // White space in the input is dropped, an empty array stays on one line as [], and each level
  // adds two spaces.
  EXPECT_EQ(reprint_json(" [ [ ], {\"a\":[{\"b\":null}]} , true,false ] \n"),
            "[\n  [],\n  {\n    \"a\": [\n      {\n        \"b\": null\n      }\n    ]\n  },\n  true,\n  false\n]");
}

// One input and its expected print. The name becomes part of the test's name, so it must be unique
// and made of letters, digits or underscores.
struct Printed {
  const char* name;
  std::string json;
  std::string printed;
};

// Found by GoogleTest through the argument's namespace; failures then show the case's name instead
// of the raw contents of the struct.
void PrintTo(const Printed& c, std::ostream* out) { *out << c.name; }

class JsonScalarTest : public testing::TestWithParam<Printed> {};

TEST_P(JsonScalarTest, PrintsAsTheListingShowsIt) { EXPECT_EQ(reprint_json(GetParam().json), GetParam().printed); }

INSTANTIATE_TEST_SUITE_P(
    Values, JsonScalarTest,
    testing::Values(
        Printed{"LongIntegerKeepsEveryDigit", "123456789012345678901234567890", "123456789012345678901234567890"},
        Printed{"IntegerBeyondEveryFloat", "-" + std::string(400, '9'), "-" + std::string(400, '9')},
        Printed{"NumbersAsWritten", "[-0, 1.50, 2E+10, 1e400, 0.1e-5]", "[\n  -0,\n  1.50,\n  2E+10,\n  1e400,\n  0.1e-5\n]"},
        Printed{"QuoteBackslashAndSolidus", R"("a\"b\\c\/d")", R"("a\"b\\c/d")"},
        Printed{"ShortEscapesOfControlCharacters", R"("\n\r\t\b\f")", R"("\n\r\t\b\f")"},
        Printed{"OtherControlCharactersInLowerCaseHex", R"("\u0001\u001F\u0000")", R"("\u0001\u001f\u0000")"},
        Printed{"NonAsciiUnescaped", R"("\u00e9\u20AC\ud83d\ude00 ünï")", "\"é€😀 ünï\""},
        Printed{"DeleteAndLineSeparatorUnescaped", "\"\x7f\xe2\x80\xa8\"", "\"\x7f\xe2\x80\xa8\""},
        Printed{"LoneSurrogateStaysAnEscape", R"("\uD800x")", R"("\ud800x")"},
        Printed{"HtmlIsJustText", R"({"html": "<b>&amp;</b>"})", "{\n  \"html\": \"<b>&amp;</b>\"\n}"},
        Printed{"DuplicateMembersBothKept", R"({"a":1,"a":2})", "{\n  \"a\": 1,\n  \"a\": 2\n}"},
        Printed{"ByteOrderMarkSkipped", "\xEF\xBB\xBF{}", "{}"}),
    [](const auto& info) { return std::string(info.param.name); });

// One malformed input and the full error text expected for it, position included.
struct Broken {
  const char* name;
  std::string json;
  std::string error;
};

void PrintTo(const Broken& c, std::ostream* out) { *out << c.name; }

class JsonErrorTest : public testing::TestWithParam<Broken> {};

TEST_P(JsonErrorTest, FailsWithTheDescriptionLineAndColumn) {
  // Caught by hand because the text matters as well as the type; ADD_FAILURE covers input that is
  // accepted by mistake.
  try {
    reprint_json(GetParam().json);
    ADD_FAILURE() << "no failure";
  } catch (const JsonSyntaxError& e) {
    EXPECT_EQ(std::string(e.what()), GetParam().error);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonErrorTest,
    testing::Values(Broken{"Empty", "", "Expecting a value at line 1, column 1"},
                    Broken{"MissingColon", "{\n  \"a\": 1,\n  \"b\" 2\n}", "Expecting ':' after the member name at line 3, column 7"},
                    Broken{"ColumnsCountCharacters", "[\"é\" 1]", "Expecting ',' or ']' at line 1, column 6"},
                    Broken{"CrLfAndLoneCrEndLines", "[\r\n1,\r2,\n}", "Expecting a value at line 4, column 1"},
                    Broken{"TrailingComma", "{\"a\": 1,}", "Expecting a member name in double quotes at line 1, column 9"},
                    Broken{"UnclosedObject", "{\"a\": 1", "Expecting ',' or '}' at line 1, column 8"},
                    Broken{"UnterminatedString", "[\"abc", "Unterminated string at line 1, column 2"},
                    Broken{"RawControlCharacter", "\"a\tb\"", "Invalid control character in string at line 1, column 3"},
                    Broken{"BadEscape", R"("\x")", "Invalid escape at line 1, column 2"},
                    Broken{"BadUnicodeEscape", R"("\u12G4")", "Invalid \\uXXXX escape at line 1, column 2"},
                    Broken{"LeadingZero", "[01]", "Expecting ',' or ']' at line 1, column 3"},
                    Broken{"BareFraction", "1.", "Invalid number at line 1, column 3"},
                    Broken{"NotANumber", "NaN", "Expecting a value at line 1, column 1"},
                    Broken{"SingleQuotes", "{'a': 1}", "Expecting a member name in double quotes at line 1, column 2"},
                    Broken{"TwoValues", "{} {}", "Unexpected text after the JSON value at line 1, column 4"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JsonPrintTest, NestingIsBoundedWithoutExhaustingTheStack) {
  // Far beyond the limit, so a reader that recursed once per bracket without a check would be
  // likely to overflow the stack. The error comes at the 1001st bracket, the first one too deep.
  const std::size_t deep = 200000;
  const std::string hostile = std::string(deep, '[') + std::string(deep, ']');
  try {
    reprint_json(hostile);
    ADD_FAILURE() << "no failure";
  } catch (const JsonSyntaxError& e) {
    EXPECT_EQ(std::string(e.what()), "Nesting deeper than 1000 levels at line 1, column 1001");
  }

  // Exactly the limit must still be accepted.
  const std::string deepest = std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']');
  const std::string printed = reprint_json(deepest);
  // The innermost pair prints as [] on one line, and each of the others adds a line break after
  // its opening and one before its closing bracket: for 1000 levels, 2 * 999 = 1998.
  EXPECT_EQ(static_cast<std::size_t>(std::count(printed.begin(), printed.end(), '\n')), 2 * kMaxJsonDepth - 2);
  // The innermost pair sits inside one level fewer than the depth, at two spaces each.
  EXPECT_NE(printed.find("\n" + std::string(2 * (kMaxJsonDepth - 1), ' ') + "[]\n"), std::string::npos);
}

}  // namespace
}  // namespace talvorin
