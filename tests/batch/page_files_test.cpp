/*
 * Splits and combines small generated PDFs on disk and reads the results back, checking names,
 * page order, page text and what is left in the output folder. Pages carry their own number as
 * text, so a page in the wrong place shows up in the extracted text. The fixture hands one
 * RunOutputs to each split and combine of a test, which is how a later call can tell a file the
 * run wrote from one that was there before. The last two tests build their own converter: one
 * without back-ends, one that also lays out text.
 */
#include "batch/page_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "converter/conversion_error.h"
#include "converter/output_naming.h"
#include "converter/pdf_converter.h"
#include "support/pdf_fixtures.h"
#include "support/test_support.h"

namespace talvorin::batch {
namespace {

using test::TempDir;
using Paths = std::vector<std::string>;
namespace fs = std::filesystem;

// Pages that say "Page 1", "Page 2", ...
std::string numbered_pages(int count) {
  std::vector<test::FixturePage> pages(count);
  for (int i = 0; i < count; ++i) pages[i].text = "Page " + std::to_string(i + 1);
  return test::make_pdf(pages, {{"/Title", "source"}});
}

// Drops the trailing line breaks, form feeds and blanks, so "Page 1\n\n\f" compares as "Page 1".
// Separators between pages stay, which keeps page breaks visible in combined files. For text made
// of such characters alone, find_last_not_of returns npos, adding one wraps to 0, and the result
// is empty.
std::string text_of(const std::string& pdf) {
  std::string text = test::pdf_text(pdf);
  text.erase(text.find_last_not_of("\n\f ") + 1);
  return text;
}

// Inputs go to one temporary folder and results to another, so a check on the files in out sees
// just what the calls produced or the test placed there.
class PageFilesTest : public testing::Test {
 protected:
  PageFilesTest() : converter(test::registry_with({"pdf-pages"})) {}

  std::string input(const std::string& name, int pages) { return in.write(name, numbered_pages(pages)); }
  Paths split(const std::string& pdf) { return split_pdf_pages(converter, pdf, out.path(), run); }
  std::string combine(const Paths& pdfs) { return combine_pdfs(converter, pdfs, out.path(), run); }

  TempDir in, out;
  PDFConverter converter;
  // Shared by the split and combine calls of one test, as in a single run. With a new object per
  // call, the second combine in the overwrite test would no longer know that Combined.pdf is the
  // run's own.
  std::shared_ptr<RunOutputs> run = std::make_shared<RunOutputs>();
};

TEST(PageFileNamesTest, TwoDigitPageNumbersAndTheCombinedNameRule) {
  // Two digits are a minimum width, not a limit: 9 gives "09", 100 and 1008 are written in full. A
  // base name that already ends in a number is left as it is.
  const std::pair<int, const char*> pages[] = {{1, "Report_page_01.pdf"},  {9, "Report_page_09.pdf"},
                                               {12, "Report_page_12.pdf"}, {99, "Report_page_99.pdf"},
                                               {100, "Report_page_100.pdf"}, {1008, "Report_page_1008.pdf"}};
  for (const auto& [number, name] : pages) EXPECT_EQ(page_file_name("Report", number), name);
  EXPECT_EQ(page_file_name("Report_1", 3), "Report_1_page_03.pdf");

  // The ending is compared in its exact lower-case form and only at the end of the name, so
  // "Summary.PDF" and "a.pdf.txt" both gain ".pdf".
  const std::pair<const char*, const char*> combined[] = {{"Combined.pdf", "Combined.pdf"},
                                                          {"Summary", "Summary.pdf"},
                                                          {"Summary.PDF", "Summary.PDF.pdf"},
                                                          {"a.pdf.txt", "a.pdf.txt.pdf"}};
  for (const auto& [setting, name] : combined) EXPECT_EQ(combined_file_name(setting), name);
}

TEST_F(PageFilesTest, SplitsIntoOnePageFilesInPageOrderInTheOutputFolder) {
  // The input lies in a subfolder, which shows that the pages land directly in the output folder
  // and do not mirror the input's path.
  const std::string report = in.write("sub/Report.pdf", numbered_pages(12));
  const Paths pages = split(report);
  ASSERT_EQ(pages.size(), 12u);
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(pages[i], out / page_file_name("Report", i + 1));
    EXPECT_EQ(test::read_pdf(pages[i]).pages, 1);
    EXPECT_EQ(text_of(pages[i]), "Page " + std::to_string(i + 1));
  }
  EXPECT_TRUE(test::qpdf_check_clean(pages[11]));
  EXPECT_EQ(test::read_pdf(pages[0]).info.count("Title"), 0u) << "no document information of its own";
  EXPECT_EQ(out.files().size(), 12u) << "no staging file is left";
  EXPECT_TRUE(fs::exists(report)) << "deleting the split PDF is the run's business";
}

// The returned list follows page numbers, not names: sorted as text, Long_page_100.pdf would come
// before Long_page_99.pdf, and combining in that order would shuffle the pages.
TEST_F(PageFilesTest, PageHundredFollowsPageNinetyNine) {
  const Paths pages = split(input("Long.pdf", 120));
  ASSERT_EQ(pages.size(), 120u);
  EXPECT_EQ(pages[98], out / "Long_page_99.pdf");
  EXPECT_EQ(pages[99], out / "Long_page_100.pdf");
  EXPECT_EQ(pages[119], out / "Long_page_120.pdf");
  EXPECT_EQ(text_of(pages[99]), "Page 100");
}

TEST_F(PageFilesTest, AOnePagePdfIsItsOwnResultAndNothingIsWritten) {
  const std::string single = input("Single.pdf", 1);
  // The returned path is the input itself. A caller that deletes the split PDF afterwards has to
  // compare the two first, or it would delete the result.
  EXPECT_EQ(split(single), Paths{single});
  EXPECT_TRUE(out.files().empty());
}

TEST_F(PageFilesTest, TakenNamesGetTheFirstFreeSuffixForEachPageAlone) {
  out.write("Report_page_01.pdf", "earlier");
  out.write("Report_page_01_1.pdf", "earlier");
  out.write("Report_page_03.pdf", "earlier");
  // Page 1 finds its name and the _1 variant taken and moves to _2, page 2 is free, page 3 needs
  // _1. The suffix is searched per page, so one file set can carry different suffixes.
  const Paths pages = split(input("Report.pdf", 3));
  EXPECT_EQ(pages, (Paths{out / "Report_page_01_2.pdf", out / "Report_page_02.pdf", out / "Report_page_03_1.pdf"}));
  EXPECT_EQ(test::read_file(out / "Report_page_01.pdf"), "earlier");
  EXPECT_EQ(text_of(out / "Report_page_03_1.pdf"), "Page 3");
}

TEST_F(PageFilesTest, WithOverwriteEarlierFilesAreReplacedButNeverWhatTheRunWrote) {
  converter.settings.set("overwrite", true);
  out.write("Report_page_01.pdf", "earlier");
  out.write("Combined.pdf", "earlier");
  const Paths pages = split(input("Report.pdf", 2));
  EXPECT_EQ(pages, (Paths{out / "Report_page_01.pdf", out / "Report_page_02.pdf"}));
  EXPECT_EQ(text_of(pages[0]), "Page 1");
  // Overwriting is on and the run has not written this name yet, so the earlier file is replaced
  // and no suffix is added.
  EXPECT_EQ(combine(pages), out / "Combined.pdf");
  EXPECT_EQ(text_of(out / "Combined.pdf"), "Page 1\n\n\fPage 2");

  // The run wrote Combined.pdf itself: its second combine takes the next name.
  EXPECT_EQ(combine(pages), out / "Combined_1.pdf");
}

TEST_F(PageFilesTest, CombinesEveryPageInOrderSkippingFilesThatAreGone) {
  out.write("Combined.pdf", "earlier");
  out.write("Combined_1.pdf", "earlier");
  const std::string a = input("a.pdf", 2), b = input("b.pdf", 1), c = input("c.pdf", 3);
  // The order of the list decides, not the names: c gives three pages, gone.pdf nothing, a two and
  // b one, six in total. The expected text below restarts at "Page 1" where each input begins.
  const std::string combined = combine({c, in / "gone.pdf", a, b});
  EXPECT_EQ(combined, out / "Combined_2.pdf");
  EXPECT_EQ(test::read_pdf(combined).pages, 6);
  EXPECT_EQ(text_of(combined), "Page 1\n\n\fPage 2\n\n\fPage 3\n\n\fPage 1\n\n\fPage 2\n\n\fPage 1");
  EXPECT_TRUE(test::qpdf_check_clean(combined));
  EXPECT_TRUE(fs::exists(a)) << "deleting the inputs is the run's business";
}

TEST_F(PageFilesTest, TheCombinedFileIsNamedByTheSetting) {
  const std::string a = input("a.pdf", 1), b = input("b.pdf", 1);
  for (const auto& [setting, name] : {std::pair{"Summary", "Summary.pdf"}, {"Summary.PDF", "Summary.PDF.pdf"}}) {
    // The same converter is used for both rounds, so the name has to be read from the settings at
    // each combine and not once at construction.
    converter.settings.set("combined_file", std::string(setting));
    EXPECT_EQ(combine({a, b}), out / name);
  }
}

TEST_F(PageFilesTest, FailuresSayWhyAndLeaveNoHalfFile) {
  // Starts like a PDF but has no usable structure, so it gets past a look at the first bytes and
  // fails when parsed.
  const std::string damaged = in.write("damaged.pdf", "%PDF-1.4\nnot really");
  try {
    split(damaged);
    ADD_FAILURE() << "split a damaged file";
  } catch (const ConversionError& e) {
    // A search that may match at position 0 alone, in effect a starts-with test; the rest of the
    // text is left open.
    EXPECT_EQ(std::string(e.what()).rfind("Error splitting PDF: ", 0), 0u) << e.what();
  }
  try {
    combine({input("a.pdf", 1), damaged});
    ADD_FAILURE() << "combined a damaged file";
  } catch (const ConversionError& e) {
    // The first input is good, so the message has to name the file that failed for the user to
    // find it.
    EXPECT_NE(std::string(e.what()).find(damaged), std::string::npos) << "qpdf's own text: " << e.what();
  }
  // Common file systems limit a name to 255 bytes, so 300 characters make the failure happen at
  // writing, after both inputs were read without trouble.
  converter.settings.set("combined_file", std::string(300, 'c'));
  EXPECT_THROW(combine({input("a.pdf", 1), input("b.pdf", 1)}), ConversionError);
  EXPECT_THROW(combine({in / "gone.pdf"}), ConversionError) << "no file of no pages";
  // Holds for all the failures above together: neither results nor staging files may remain in the
  // output folder.
  EXPECT_TRUE(out.files().empty());
}

TEST(PageFilesWithoutBackendTest, NamesThePackageToInstall) {
  TempDir dir;
  // An empty registry makes both operations fail before the PDF matters. The two messages differ
  // in the verb alone, and the install hint in them is matched to the letter.
  const PDFConverter converter(test::registry_with({}));
  const std::string pdf = dir.write("a.pdf", numbered_pages(2));
  auto run = std::make_shared<RunOutputs>();
  try {
    split_pdf_pages(converter, pdf, dir.path(), run);
    ADD_FAILURE();
  } catch (const ConversionError& e) {
    EXPECT_STREQ(e.what(), "libqpdf29 is required for splitting PDFs. Install with: apt-get install libqpdf29");
  }
  try {
    combine_pdfs(converter, {pdf, pdf}, dir.path(), run);
    ADD_FAILURE();
  } catch (const ConversionError& e) {
    EXPECT_STREQ(e.what(), "libqpdf29 is required for combining PDFs. Install with: apt-get install libqpdf29");
  }
}

// A PDF the app made from text, many pages long, split and put together again.
TEST(PageFilesOfTheAppTest, AnAppMadePdfSplitsAndCombinesBackIntoTheSamePages) {
  TempDir dir;
  PDFConverter converter(test::registry_with({"pdf-pages", "pdf-layout"}));
  std::string text;
  for (int i = 1; i <= 400; ++i) text += "Line " + std::to_string(i) + " of the long report\n";
  // The converted PDF gets a folder of its own, apart from the split pages and the combined file,
  // which go directly into dir.
  fs::create_directories(dir / "converted");
  const std::string pdf = converter.convert_to_pdf(dir.write("in/Long report.txt", text), dir / "converted");
  const int count = test::read_pdf(pdf).pages;
  // Guards the rest of the test: a one-page PDF would be returned as its own result, and the round
  // trip would prove nothing.
  ASSERT_GT(count, 3);
  auto run = std::make_shared<RunOutputs>();
  const Paths pages = split_pdf_pages(converter, pdf, dir.path(), run);
  ASSERT_EQ(static_cast<int>(pages.size()), count);
  EXPECT_EQ(pages[0], dir / "Long report_page_01.pdf");
  const std::string again = combine_pdfs(converter, pages, dir.path(), run);
  // The extracted text includes the page separators, so equality covers where the pages break as
  // well as the wording.
  EXPECT_EQ(test::pdf_text(again), test::pdf_text(pdf));
  EXPECT_TRUE(test::qpdf_check_clean(pages.back()));
}

}  // namespace
}  // namespace talvorin::batch
