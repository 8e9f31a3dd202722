/*
 * Checks what happens when the input is a PDF already: it is either copied byte for byte or
 * re-written with turned pages and new document information. The orientation and metadata settings
 * choose between the two, and a missing backend or an unreadable input falls back to the copy. The
 * tests change settings, backends or the input path first, then call the fixture's convert() and
 * inspect the path it returns.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "backends/api/pdf_layout.h"
#include "converter/pdf_converter.h"
#include "support/pdf_fixtures.h"
#include "support/test_support.h"

namespace talvorin {
namespace {

using test::TempDir;
namespace fs = std::filesystem;

// Each entry is page size, rotation and text. The last page has the tall size but is turned by 90
// degrees, which separates a decision made on the stored size from one made on the page as
// displayed.
const std::vector<test::FixturePage> kMixedPages = {
    {{595, 842}, 0, "tall"}, {{842, 595}, 0, "wide"}, {{600, 600}, 0, "square"}, {{595, 842}, 90, "turned"}};

class PdfInputTest : public testing::Test {
 protected:
  void SetUp() override {
    input = in.write("scan.pdf", test::make_pdf(kMixedPages, {{"/Title", "Old"}, {"/Keywords", "input"}}));
    // Two days back, so that a copy that failed to carry the time over would show the present time
    // and be noticed.
    fs::last_write_time(input, fs::file_time_type::clock::now() - std::chrono::hours(48));
  }

  std::string convert() { return converter.convert_to_pdf(input, out.path()); }

  // Equal bytes rule out a re-write, and the equal time shows that the file's date is carried over
  // too. It reads input at the moment of the call, so a test that changes input must do so before
  // converting.
  void expect_plain_copy(const std::string& output) {
    EXPECT_EQ(test::read_file(output), test::read_file(input));
    EXPECT_EQ(fs::last_write_time(output), fs::last_write_time(input));
  }

  std::shared_ptr<BackendRegistry> registry = test::registry_with({"pdf-pages", "pdf-layout"});
  PDFConverter converter{registry};
  TempDir in, out;
  std::string input;
};

TEST_F(PdfInputTest, PortraitRewritesThePagesWithUpperCaseProductInfo) {
  const auto facts = test::read_pdf(convert());
  EXPECT_EQ(facts.pages, 4);
  EXPECT_EQ(facts.rotations, (std::vector<int>{0, 0, 0, 90}));
  EXPECT_EQ(facts.info.at("Title"), "scan.pdf");
  EXPECT_EQ(facts.info.at("Author"), "TALVORIN Converter");
  EXPECT_EQ(facts.info.at("Subject"), "Processed PDF - scan.pdf");
  EXPECT_EQ(facts.info.at("Creator"), "TALVORIN");
  EXPECT_EQ(facts.info.at("Producer"), "TALVORIN PDF Converter - Developed by Ostrelle Software 2026");
  // The Keywords of the input stay in Portrait, while its old Title gives way to the file name.
  EXPECT_EQ(facts.info.at("Keywords"), "input");
  EXPECT_EQ(test::pdf_text(out / "scan.pdf").find("tall"), 0u);
}

TEST_F(PdfInputTest, PortraitWithoutMetadataIsAPlainCopy) {
  // Portrait turns no page, so without metadata nothing is left to write and the bytes stay the
  // same.
  converter.settings.set("include_metadata", false);
  expect_plain_copy(convert());
}

TEST_F(PdfInputTest, LandscapeTurnsOnlyPortraitPagesAndSetsMixedCaseProductInfo) {
  converter.settings.set("page_orientation", std::string("Landscape"));
  const std::string output = convert();
  const auto facts = test::read_pdf(output);
  // The size decides, not the rotation: both 595 by 842 pages gain 90 degrees, from 0 to 90 and
  // from 90 to 180. The wide and the square page stay.
  EXPECT_EQ(facts.rotations, (std::vector<int>{90, 0, 0, 180}));
  EXPECT_EQ(facts.info.at("Title"), "scan.pdf");
  EXPECT_EQ(facts.info.at("Author"), "Talvorin Converter");
  EXPECT_EQ(facts.info.at("Subject"), "Processed PDF - scan.pdf");
  EXPECT_EQ(facts.info.at("Creator"), "Talvorin");
  EXPECT_EQ(facts.info.at("Producer"), "Talvorin PDF Converter");
  EXPECT_EQ(facts.info.at("Keywords"), "Converted, Orientation: Landscape");
  EXPECT_TRUE(test::qpdf_check_clean(output));
}

TEST_F(PdfInputTest, AutoRewritesWithoutTurning) {
  converter.settings.set("page_orientation", std::string("Auto"));
  const auto facts = test::read_pdf(convert());
  EXPECT_EQ(facts.rotations, (std::vector<int>{0, 0, 0, 90}));
  EXPECT_EQ(facts.info.at("Keywords"), "Converted, Orientation: Auto");
}

TEST_F(PdfInputTest, LandscapeWithoutMetadataCarriesNoInformation) {
  converter.settings.set("page_orientation", std::string("Landscape"));
  converter.settings.set("include_metadata", false);
  const auto facts = test::read_pdf(convert());
  EXPECT_EQ(facts.rotations, (std::vector<int>{90, 0, 0, 180}));
  // The input had a Title and Keywords, so their absence shows that the re-write does not carry
  // the old information over.
  EXPECT_EQ(facts.info.count("Title"), 0u);
  EXPECT_EQ(facts.info.count("Keywords"), 0u);
}

TEST_F(PdfInputTest, WithoutABackendItNeedsTheInputIsCopied) {
  converter.settings.set("page_orientation", std::string("Landscape"));
  // Landscape needs pdf-layout. The second half goes back to Portrait, where writing the metadata
  // needs pdf-pages; its output gets a new name, which is why the returned path is checked.
  registry->replace("pdf-layout", nullptr);
  expect_plain_copy(convert());
  registry->replace("pdf-pages", nullptr);
  converter.settings.set("page_orientation", std::string("Portrait"));
  expect_plain_copy(convert());
}

TEST_F(PdfInputTest, DamagedAndPasswordProtectedInputsAreCopied) {
  input = in.write("damaged.pdf", "%PDF-1.7\n1 0 obj << /Type /Catalog >>\ntrailer");
  expect_plain_copy(convert());

  const std::string plain = in.write("plain.pdf", test::make_pdf({{}}));
  input = in / "locked.pdf";
  // The user password is secret, so the file cannot be opened without it, yet its bytes can still
  // be copied.
  ASSERT_EQ(test::run({"qpdf", "--encrypt", "secret", "owner", "256", "--", plain, input}).status, 0);
  expect_plain_copy(convert());
}

}  // namespace
}  // namespace talvorin
