// Whatever a text file holds converts: random characters from many Unicode blocks
// (scripts of both directions, marks, symbols, emoji, private use), random bytes,
// noncharacters. Each gives a PDF that qpdf accepts and whose pages pdftotext
// reads, also while several are converted at once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <thread>

#include "converter/pdf_converter.h"
#include "support/test_support.h"
#include "text/pdf_words.h"

namespace talvorin {
namespace {

using test::TempDir;

constexpr const char* kFirstLine = "Opening words of the file";
constexpr const char* kLastLine = "Closing words of the file";

// The text of a PDF that qpdf finds sound, in drawing order, a form feed after each
// page; every page read.
std::string readable_text(const std::string& pdf) {
  std::string report;
  EXPECT_TRUE(test::qpdf_check_clean(pdf, &report)) << report;
  const auto text = test::run({"pdftotext", "-raw", "-enc", "UTF-8", pdf, "-"});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(std::count(text.out.begin(), text.out.end(), '\f'), test::read_pdf(pdf).pages);
  return text.out;
}

// The ASCII words of text, joined by single blanks: what shows of a line whose other
// characters a font may lack.
std::string ascii_words(const std::string& text) {
  std::string out;
  bool blank = false;
  for (const char c : text) {
    if (static_cast<unsigned char>(c) > ' ' && static_cast<unsigned char>(c) < 0x7F) {
      if (blank && !out.empty()) out += ' ';
      out += c;
      blank = false;
    } else {
      blank = true;
    }
  }
  return out;
}

class OddTextTest : public testing::Test {
 protected:
  std::shared_ptr<BackendRegistry> registry = test::registry_with({"pdf-pages", "pdf-layout"});
  PDFConverter converter{registry};
  TempDir in;
};

struct Sample {
  std::string name, fixture, extension;
  friend void PrintTo(const Sample& s, std::ostream* os) { *os << s.name; }
};

class RandomTextTest : public OddTextTest, public testing::WithParamInterface<Sample> {};

// Text in many fonts at once had Cairo open and close FreeType faces on two threads
// of a document, and of several documents, at the same time: crashes, or failures
// "error occurred in libfreetype". Each conversion now gives the same document.
TEST_P(RandomTextTest, ConvertsAlikeOnSeveralThreadsAtOnce) {
  const std::string input =
      in.write("odd" + GetParam().extension, std::string(kFirstLine) + "\n" +
                                                  test::read_file(test::fixture("text/" + GetParam().fixture)) + "\n" +
                                                  kLastLine + "\n");
  constexpr int kThreads = 4, kRounds = 2;
  std::array<TempDir, kThreads * kRounds> outs;
  std::array<std::string, kThreads * kRounds> pdfs, failures;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = t * kRounds; i < (t + 1) * kRounds; ++i) {
        try {
          pdfs[i] = converter.convert_to_pdf(input, outs[i].path());
        } catch (const std::exception& e) {
          failures[i] = e.what();
        }
      }
    });
  for (auto& thread : threads) thread.join();

  std::string first_text;
  for (std::size_t i = 0; i < pdfs.size(); ++i) {
    ASSERT_EQ(failures[i], "") << "conversion " << i;
    const std::string text = readable_text(pdfs[i]);
    const std::vector<std::string> lines = test::text_lines(text);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(), kFirstLine);
    EXPECT_EQ(lines.back(), kLastLine);
    if (i == 0)
      first_text = text;
    else
      EXPECT_EQ(text, first_text) << "conversion " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Samples, RandomTextTest,
                         testing::Values(Sample{"ManyScripts", "many_scripts.txt", ".txt"},
                                         Sample{"RandomBytes", "random_bytes.txt", ".txt"},
                                         Sample{"RandomBytesAsRtf", "random_bytes.txt", ".rtf"},
                                         // Without a renderer, the text routes of HTML and Markdown.
                                         Sample{"RandomBytesAsHtml", "random_bytes.txt", ".html"},
                                         Sample{"ManyScriptsAsMarkdown", "many_scripts.txt", ".md"}),
                         [](const auto& info) { return info.param.name; });

struct OddLine {
  std::string name, line, shown;
  bool exact;  // the whole line comes back as shown, else its ASCII words
  friend void PrintTo(const OddLine& c, std::ostream* os) { *os << c.name; }
};

class OddLineTest : public OddTextTest, public testing::WithParamInterface<OddLine> {};

// Noncharacters are no text and are left out (Cairo refused them: "input string not
// valid UTF-8"); characters no font has show as the missing-glyph box; the rest
// comes back as text.
TEST_P(OddLineTest, ConvertsAndShowsTheRest) {
  const std::string pdf = converter.convert_to_pdf(in.write("odd.txt", GetParam().line + "\n"), in.path());
  const std::vector<std::string> lines = test::text_lines(readable_text(pdf));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(GetParam().exact ? lines[0] : ascii_words(lines[0]), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, OddLineTest,
    testing::Values(
        OddLine{"Noncharacters", "plain\uFDD0 \uFDEF\uFFFE words\uFFFF \U0001FFFE\U0010FFFF\U0009FFFF end",
                "plain words end", true},
        OddLine{"NoncharactersAmongOtherScripts", "中文\uFFFE字 \uFDD0Ωμέγα\U0010FFFE 한국어", "中文字 Ωμέγα 한국어", true},
        OddLine{"PrivateUse", "private \uE000\uF8FF use \U000F0000\U0010FFFD planes \uE123x end",
                "private use planes x end", false},
        OddLine{"Specials", "specials \uFFF9a\uFFFAb\uFFFB \uFFFC \uFFFD end", "specials a b end", false},
        // Colour glyphs, drawn as images: one shown twice on a page is named once.
        OddLine{"ColourEmojiTwice", "smile \U0001F600 and \U0001F600\U0001F680 again", "smile and again", false},
        OddLine{"UnassignedAndTags", "unassigned \U000E0041\U000E007F\U0003FFF0 \U0002FFFD\u0378 end",
                "unassigned end", false}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace talvorin
