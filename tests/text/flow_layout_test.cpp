// The pdf-layout module's flowing documents, read back from the PDFs they write.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <numeric>
#include <thread>

#include "backends/api/pdf_layout.h"
#include "support/test_support.h"
#include "text/pdf_words.h"

namespace talvorin {
namespace {

using namespace std::string_literals;

using test::TempDir;

// A4 in points: 210 mm * 72 / 25.4 = 595.2756, and 297 mm likewise gives 841.8898.
constexpr PageSize kA4{595.2756, 841.8898};
constexpr double kSlack = 0.5;  // points

std::string numbered_words(int count, const std::string& prefix = "w") {
  std::string text;
  // Adding 10000 and cutting the first digit pads to four places: 7 becomes 10007 and then
  // "w0007". This holds up to 9999; 10000 would give "w0000". Equal lengths keep the words about
  // equally wide, which the line checks rely on.
  for (int i = 1; i <= count; ++i) text += (i > 1 ? " " : "") + prefix + std::to_string(10000 + i).substr(1);
  return text;
}

class FlowLayoutTest : public testing::Test {
 protected:
  // The tests call through this pointer, so a module that did not load stops them here with the
  // loader's reason.
  void SetUp() override { ASSERT_NE(layout, nullptr) << registry->load_error("pdf-layout"); }

  std::unique_ptr<backends::FlowDocument> document(std::optional<Margins> margins = std::nullopt,
                                                   PageSize page = kA4) {
    // Each document of a test goes to the same path unless the test names its own, so a later
    // build replaces the earlier PDF.
    return layout->create_document(path, page, margins);
  }

  // Builds and returns the pages the hook saw.
  std::vector<int> build(backends::FlowDocument& doc) {
    std::vector<int> pages;
    // The file is checked only after build returns, when the document has been written.
    doc.build([&](int page) { pages.push_back(page); });
    std::string report;
    EXPECT_TRUE(test::qpdf_check_clean(path, &report)) << report;
    return pages;
  }

  static void expect_inside(const std::vector<test::PdfPage>& pages, Margins m) {
    for (const auto& page : pages)
      for (const auto& w : page.words) {
        EXPECT_GE(w.x_min, m.left - kSlack) << w.text;
        EXPECT_LE(w.x_max, page.width - m.right + kSlack) << w.text;
        // Word positions are measured from the top of the page, so y_min goes with the top margin
        // and y_max with the bottom one.
        EXPECT_GE(w.y_min, m.top - kSlack) << w.text;
        EXPECT_LE(w.y_max, page.height - m.bottom + kSlack) << w.text;
      }
  }

  // The order of these members matters: layout is taken from registry, and path is made from dir.
  std::shared_ptr<BackendRegistry> registry = test::registry_with({"pdf-layout"});
  backends::PdfLayout* layout = registry->get<backends::PdfLayout>();
  TempDir dir;
  std::string path = dir / "out.pdf";
};

TEST_F(FlowLayoutTest, TextComesBackAsWrittenInPlainCharacters) {
  auto doc = document();
  // Texts come in with entities, so a literal "<" is passed as "&lt;" and reads back as the
  // character.
  doc->add_heading(1, "Title &amp; &lt;sub&gt;");
  // Runs of blanks, tabs and line breaks become one blank, and those at the ends are dropped.
  doc->add_paragraph("  one \t two\n three  ");
  doc->add_space(7.2);
  // The s suffix makes a std::string of the full length; a plain literal would end at the zero
  // byte. Control characters vanish without leaving a blank, so the form feed does not split
  // "control".
  doc->add_paragraph("no\0 con\ftrol\x1b chars\x7f"s);
  doc->add_heading(3, "a &lt;b&gt; c");
  build(*doc);
  EXPECT_THAT(test::text_lines(test::pdf_raw_text(path)),
              testing::ElementsAre("Title & <sub>", "one two three", "no control chars", "a <b> c"));
}

TEST_F(FlowLayoutTest, DefaultMarginsAreOneInchOnEverySide) {
  const Margins m = Margins::all(72);
  auto doc = document();
  // Enough words to pass the first page, so the bottom margin is tested as well.
  doc->add_paragraph(numbered_words(2000));
  build(*doc);
  const auto pages = test::pdf_words(path);
  ASSERT_GT(pages.size(), 1u);
  expect_inside(pages, m);
  EXPECT_NEAR(pages[0].words[0].x_min, 72, 1);
}

TEST_F(FlowLayoutTest, AParagraphContinuesOnTheNextPageLineByLineWithNothingLost) {
  // Left, right, top and bottom all differ, so margins put on the wrong side would show.
  const Margins margins{50, 90, 60, 100};
  auto doc = document(margins);
  doc->add_paragraph("opening");
  doc->add_paragraph(numbered_words(3000));
  doc->add_paragraph("closing");
  const std::vector<int> hooked = build(*doc);

  const auto pages = test::pdf_words(path);
  EXPECT_EQ(joined_words(pages), "opening " + numbered_words(3000) + " closing");
  ASSERT_GE(pages.size(), 3u);
  EXPECT_EQ(hooked.size(), pages.size());
  expect_inside(pages, margins);
  // The long paragraph starts on page one and fills it down to the bottom margin.
  for (std::size_t p = 0; p + 1 < pages.size(); ++p)
    EXPECT_GT(pages[p].words.back().y_max, pages[p].height - margins.bottom - 20) << "page " << p + 1;
  // Word 0 is "opening", so the long paragraph begins right below it and is not moved to a fresh
  // page.
  EXPECT_EQ(pages[0].words[1].text, "w0001");
  // Every line of it but the last is full: long paragraphs are set in pieces, and
  // the joins do not show.
  std::vector<double> line_ends;
  // A word ends a line when it is the last on its page or when the next word has another y_min.
  for (const auto& page : pages)
    for (std::size_t i = 0; i < page.words.size(); ++i)
      if (i + 1 == page.words.size() || page.words[i + 1].y_min != page.words[i].y_min)
        line_ends.push_back(page.words[i].x_max);
  ASSERT_GT(line_ends.size(), 100u);
  // The first line is "opening", and the last two are the paragraph's short last line and
  // "closing", so all three are left out. The 45 points allow for a word that no longer fitted.
  for (std::size_t i = 1; i + 2 < line_ends.size(); ++i)
    EXPECT_GT(line_ends[i], kA4.width - margins.right - 45) << "line " << i;
}

class LongWordTest : public FlowLayoutTest, public testing::WithParamInterface<std::string> {};

TEST_P(LongWordTest, AWordLongerThanTheLineWrapsBetweenItsCharacters) {
  const std::string word = GetParam();
  auto doc = document(Margins::all(100));
  doc->add_paragraph("before " + word + " after");
  build(*doc);
  const auto pages = test::pdf_words(path);
  expect_inside(pages, Margins::all(100));
  std::string text = test::pdf_raw_text(path);
  // Blanks and line breaks are removed, so the comparison shows that wrapping neither lost a
  // character nor added a hyphen. The cast is needed because isspace is undefined for negative
  // values, which the bytes of a CJK character can be where char is signed.
  std::erase_if(text, [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
  EXPECT_EQ(text, "before" + word + "after");
  EXPECT_GE(test::text_lines(test::pdf_raw_text(path)).size(), 4u);
}

// Latin letters alone, and with a character that takes the Pango path.
INSTANTIATE_TEST_SUITE_P(Words, LongWordTest, testing::Values(std::string(500, 'x'), std::string(300, 'x') + "中"),
                         [](const auto& info) { return info.index == 0 ? "Latin" : "WithCjk"; });

TEST_F(FlowLayoutTest, ThePageHookRunsAsEveryPageBegins) {
  auto doc = document();
  for (int i = 0; i < 300; ++i) {
    doc->add_paragraph("paragraph " + std::to_string(i));
    doc->add_space(7.2);
  }
  const std::vector<int> hooked = build(*doc);
  const int pages = test::read_pdf(path).pages;
  ASSERT_GT(pages, 3);
  std::vector<int> expected(pages);
  std::iota(expected.begin(), expected.end(), 1);
  // The hook gets each page number once, counted from 1 and in order.
  EXPECT_EQ(hooked, expected);
}

TEST_F(FlowLayoutTest, AnEmptyDocumentIsOneBlankPage) {
  auto doc = document();
  // A paragraph of blanks adds no text, so the document counts as empty.
  doc->add_paragraph(" \t ");
  // The single blank page still calls the hook.
  EXPECT_EQ(build(*doc), std::vector<int>{1});
  EXPECT_EQ(test::read_pdf(path).pages, 1);
  EXPECT_EQ(test::text_lines(test::pdf_text(path)).size(), 0u);
}

TEST_F(FlowLayoutTest, HeadingsAreGradedFromLevelOneDown) {
  auto doc = document();
  // The same word is set seven times, so differences in height and width come from the font alone.
  for (int level = 1; level <= 6; ++level) doc->add_heading(level, "Heading");
  doc->add_paragraph("Heading");
  build(*doc);
  const auto words = test::pdf_words(path).at(0).words;
  ASSERT_EQ(words.size(), 7u);
  std::vector<double> heights, widths;
  for (const auto& w : words) {
    heights.push_back(w.y_max - w.y_min);
    widths.push_back(w.x_max - w.x_min);
  }
  // Each of levels 1 to 4 is more than a point taller than the next. Index 6 is the body
  // paragraph, which level 5 equals in height.
  for (int i = 0; i < 4; ++i) EXPECT_GT(heights[i], heights[i + 1] + 1) << "level " << i + 1;
  EXPECT_NEAR(heights[4], heights[6], 0.5);
  EXPECT_GT(widths[4], widths[6]);  // bold at the body's size
}

TEST_F(FlowLayoutTest, AHeadingNeverEndsAPage) {
  // A line and its space take some 22 points, so about 32 of them fill the 698 points between the
  // margins. The counts from 28 to 40 move the heading across the foot of the page, including the
  // places where it fits but the paragraph after it does not.
  for (int before = 28; before <= 40; ++before) {
    auto doc = document();
    for (int i = 0; i < before; ++i) {
      doc->add_paragraph("body");
      doc->add_space(7.2);
    }
    doc->add_heading(2, "Heading");
    doc->add_paragraph("after");
    build(*doc);
    for (const auto& page : test::pdf_words(path)) EXPECT_NE(page.words.back().text, "Heading") << before;
  }
}

TEST_F(FlowLayoutTest, ASpaceAddsItsPointsButNotAtTheTopOfAPage) {
  // Returns the distance between the tops of two lines. Subtracting gap(0) takes out the line
  // height and leaves just the space that was added.
  auto gap = [&](double space) {
    auto doc = document();
    doc->add_space(200);
    doc->add_paragraph("one");
    doc->add_space(space);
    doc->add_paragraph("two");
    build(*doc);
    const auto words = test::pdf_words(path).at(0).words;
    EXPECT_NEAR(words.at(0).y_max, 72 + 14.7, 3);  // the leading space is dropped
    return words.at(1).y_min - words.at(0).y_min;
  };
  EXPECT_NEAR(gap(100) - gap(0), 100, 0.01);
  EXPECT_NEAR(gap(7.2) - gap(0), 7.2, 0.01);
}

TEST_F(FlowLayoutTest, MixedScriptsAreRealTextInEmbeddedSubsets) {
  // These are the lines as they read back. The first contains "<" and is therefore added
  // separately with its entity, which is why the loop below starts at 1.
  const std::vector<std::string> lines = {
      "Latin: naïve café office, “quotes” — 3 < 5",
      "Greek: Η γρήγορη καφέ αλεπού",
      "Cyrillic: Съешь же ещё этих мягких булок",
      "CJK: 我能吞下玻璃而不伤身体。私はガラスを食べられます。",
  };
  auto doc = document();
  doc->add_paragraph("Latin: naïve café office, “quotes” — 3 &lt; 5");
  for (std::size_t i = 1; i < lines.size(); ++i) doc->add_paragraph(lines[i]);
  doc->add_paragraph("Arabic: العربية الزجاج");
  build(*doc);
  const std::string text = test::pdf_text(path);
  for (const auto& line : lines) EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  // Right-to-left words come back whole (pdftotext wraps the line in direction marks).
  EXPECT_NE(text.find("العربية"), std::string::npos) << text;
  EXPECT_NE(text.find("الزجاج"), std::string::npos) << text;

  const auto fonts = test::run({"pdffonts", path});
  // The first two rows are the table's header and rule, so the fonts start at index 2.
  const auto rows = test::text_lines(fonts.out);
  ASSERT_GE(rows.size(), 4u) << fonts.out;  // header, rule, and a font for Latin and one for CJK at least
  for (std::size_t i = 2; i < rows.size(); ++i) {
    EXPECT_THAT(rows[i], testing::ContainsRegex(" yes +yes +yes ")) << rows[i];  // embedded, subset, mapped to text
    EXPECT_THAT(rows[i], testing::Not(testing::HasSubstr("Type 3"))) << rows[i];
  }
}

// Odd threads' documents need Pango and go to Cairo, even ones' to the layout's own
// PDF writer.
TEST_F(FlowLayoutTest, DocumentsBuildOnSeveralThreadsAtOnce) {
  std::vector<std::string> paths;
  std::vector<std::thread> threads;
  // All paths are stored before a thread starts. The threads read this vector by reference, and
  // growing it meanwhile could move its strings.
  for (int t = 0; t < 4; ++t) paths.push_back(dir / ("t" + std::to_string(t) + ".pdf"));
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      // Each thread has a document and a path of its own; only the layout is shared. t is captured
      // by value because the loop goes on changing it.
      auto doc = layout->create_document(paths[t], kA4, std::nullopt);
      doc->add_heading(1, "Thread " + std::to_string(t));
      doc->add_paragraph(numbered_words(1500, "t" + std::to_string(t) + "-"));
      // Both texts begin with the same Greek word, which marks where the comparison below cuts.
      doc->add_paragraph(t % 2 ? "Ωμέγα 中文 العربية" : "Ωμέγα Шрифт");
      // An empty hook is allowed.
      doc->build({});
    });
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < 4; ++t) {
    const std::string text = joined_words(test::pdf_words(paths[t]));
    // Only the text before the Greek word is compared. Each thread's words carry its number, so
    // text from another document would be noticed.
    EXPECT_EQ(text.substr(0, text.find(" Ωμέγα")),
              "Thread " + std::to_string(t) + " " + numbered_words(1500, "t" + std::to_string(t) + "-"));
    EXPECT_TRUE(test::qpdf_check_clean(paths[t]));
    // The Producer entry tells which of the two writers made the file.
    const bool cairo = test::read_pdf(paths[t]).info["Producer"].find("cairo") != std::string::npos;
    EXPECT_EQ(cairo, t % 2 == 1) << t;
  }
}

TEST_F(FlowLayoutTest, AnUnwritablePathFailsWithTheSystemsReason) {
  // Creating the document stands outside the try block, so it has to succeed even though the
  // directory does not exist. The error belongs to build.
  auto doc = layout->create_document(dir / "missing/out.pdf", kA4, std::nullopt);
  doc->add_paragraph("text");
  try {
    doc->build({});
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "No such file or directory: '" + dir / "missing/out.pdf" + "'");
  }
}

TEST_F(FlowLayoutTest, MarginsThatLeaveNoRoomAreRefused) {
  // The sides take 600 of 595.28 points here. In the next case the margins need 144 points of a
  // page of 100 in both directions.
  EXPECT_THROW(document(Margins{300, 300, 72, 72}), std::runtime_error);
  EXPECT_THROW(document(Margins{72, 72, 72, 72}, PageSize{100, 100}), std::runtime_error);
}

TEST_F(FlowLayoutTest, AHookThatFailsStopsTheBuild) {
  auto doc = document();
  // Well over two pages of text, so there are further pages the build could have begun.
  doc->add_paragraph(numbered_words(5000));
  int calls = 0;
  EXPECT_THROW(doc->build([&](int page) {
    ++calls;
    if (page == 2) throw std::runtime_error("stop");
  }),
               std::runtime_error);
  // The hook's exception leaves build unchanged in type, and page 3 is never begun.
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace talvorin
