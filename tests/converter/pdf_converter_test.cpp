/*
 * Exercises conversion to PDF end to end, from the choice of output name and folder to the memory
 * check and the fields written into the result. Each test sets options on a converter, runs it on
 * files in a temporary input folder and then looks at what lies in the output folder, because
 * leftovers count as failures too. The converter asks the shared registry for its backends, so a
 * test swaps or removes one there and the next conversion sees the change. The stamping tests skip
 * conversion and call the metadata step directly on a finished two-page file.
 */
#include "converter/pdf_converter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <thread>

#include "backends/api/process_info.h"
#include "converter/conversion_error.h"
#include "support/pdf_fixtures.h"
#include "support/test_support.h"

namespace talvorin {
namespace {

using test::TempDir;
namespace fs = std::filesystem;

// Turns the outcome into text so that a test can compare the whole message. The marker in
// parentheses stands for success, so an unexpected success shows up as a readable mismatch. Only
// ConversionError is caught; another exception type escapes and fails the test by itself.
std::string failure_of(PDFConverter& converter, const std::string& input, const std::string& folder) {
  try {
    converter.convert_to_pdf(input, folder);
  } catch (const ConversionError& e) {
    return e.what();
  }
  return "(no failure)";
}

class PDFConverterTest : public testing::Test {
 protected:
  // Must stay declared before converter, which is built from it. Both hold the same registry, so a
  // later replace() reaches the converter already made.
  std::shared_ptr<BackendRegistry> registry = test::registry_with({"pdf-pages", "process-info"});
  PDFConverter converter{registry};
  TempDir in, out;
};

TEST_F(PDFConverterTest, SupportsExactlyTheTwentyFourExtensions) {
  EXPECT_EQ(converter.supported_formats,
            (std::set<std::string>{".pdf", ".jpg", ".jpeg", ".png", ".bmp", ".tiff", ".tif", ".gif",
                                   ".heic", ".txt", ".rtf", ".doc", ".docx", ".html", ".htm", ".mht",
                                   ".md", ".markdown", ".svg", ".csv", ".xlsx", ".xls", ".json", ".xml"}));
}

TEST_F(PDFConverterTest, UnsupportedKindsFailBeforeAnythingIsCreated) {
  // With the subfolder switched on, an early folder creation would show in out.files(), which
  // lists folders as well as files.
  converter.settings.set("create_subfolder", true);
  // The last extension alone decides: notes.tar.gz is judged as .gz. A name without a dot, such as
  // Makefile, gives an empty extension and so a message that ends after the colon.
  EXPECT_EQ(failure_of(converter, in.write("notes.tar.gz", "x"), out.path()), "Unsupported file format: .gz");
  EXPECT_EQ(failure_of(converter, in.write("Makefile", "x"), out.path()), "Unsupported file format: ");
  EXPECT_TRUE(out.files().empty());
}

TEST_F(PDFConverterTest, NamesTheOutputAfterTheInputWhateverItsCase) {
  const std::string input = in.write("Scan.PDF", test::make_pdf({{}}));
  EXPECT_EQ(converter.convert_to_pdf(input, out.path()), out / "Scan.pdf");
  EXPECT_EQ(out.files(), std::vector<std::string>{"Scan.pdf"});
}

// A taken name is passed over by counting up: a.pdf exists, so the first result is a_1.pdf and the
// second a_2.pdf. With overwrite on, the plain name is used again and the old content goes.
TEST_F(PDFConverterTest, InputsOfOneNameGetNumberedOutputs) {
  const std::string pdf = test::make_pdf({{}});
  out.write("a.pdf", "taken");
  EXPECT_EQ(converter.convert_to_pdf(in.write("x/a.pdf", pdf), out.path()), out / "a_1.pdf");
  EXPECT_EQ(converter.convert_to_pdf(in.write("y/a.pdf", pdf), out.path()), out / "a_2.pdf");
  converter.settings.set("overwrite", true);
  EXPECT_EQ(converter.convert_to_pdf(in.write("x/a.pdf", pdf), out.path()), out / "a.pdf");
  EXPECT_NE(test::read_file(out / "a.pdf"), "taken");
}

TEST_F(PDFConverterTest, APdfConvertedIntoItsOwnFolderNeverReplacesItself) {
  const std::string input = in.write("scan.pdf", test::make_pdf({{}}));
  const std::string original = test::read_file(input);
  // Overwrite would normally allow scan.pdf as the output, but here that is the input itself. The
  // converter has to number the name even so, or it would destroy its own source.
  converter.settings.set("overwrite", true);
  EXPECT_EQ(converter.convert_to_pdf(input, in.path()), in / "scan_1.pdf");
  EXPECT_EQ(test::read_file(input), original);
}

TEST_F(PDFConverterTest, SubfolderIsCreatedWithItsParentsOrLeftOutWhenUnnamed) {
  const std::string input = in.write("a.pdf", test::make_pdf({{}}));
  converter.settings.set("create_subfolder", true);
  EXPECT_EQ(converter.convert_to_pdf(input, out / "new/deeper"), out / "new/deeper/Converted_PDFs/a.pdf");
  // An empty subfolder name means no extra level, although create_subfolder is still on. The top
  // folder holds no a.pdf yet, so the plain name is free.
  converter.settings.set("subfolder_name", std::string());
  EXPECT_EQ(converter.convert_to_pdf(input, out.path()), out / "a.pdf");
}

TEST_F(PDFConverterTest, AFailingConverterLeavesNoFile) {
  const std::string message = failure_of(converter, in.write("old.doc", "x"), out.path());
  EXPECT_NE(message, "(no failure)");
  EXPECT_TRUE(out.files().empty());
}

// Any name the file system takes works, also with the converter's and the stamp's
// own files beside it; a longer one fails with the reason and leaves nothing behind.
TEST(LongOutputNameTest, TheLongestNameWorksAndALongerOneFailsClearly) {
  TempDir in, out;
  PDFConverter converter(test::registry_with({"pdf-pages", "pdf-layout"}));
  // The ü takes two bytes in UTF-8, so the stem has 100 + 50 + 2 + 99 = 251 bytes, and with .pdf
  // exactly 255. The limit counts bytes, not characters.
  const std::string stem = std::string(100, 'n') + std::string(50, 'e') + "ü" + std::string(99, 'x');  // 251 bytes
  const std::string input = in.write(stem + ".txt", "Hello long names\n");
  EXPECT_EQ(converter.convert_to_pdf(input, out.path()), out / (stem + ".pdf"));
  EXPECT_EQ(test::read_pdf(out / (stem + ".pdf")).info.at("Title"), stem + ".txt");

  // The pattern adds the 10 bytes of _converted, which makes 265. It names no extension, yet the
  // expected name shows .pdf added before the length is measured.
  converter.settings.set("filename_pattern", std::string("{original_name}_converted"));
  EXPECT_EQ(failure_of(converter, input, out.path()),
            "Output file name is too long (265 bytes, at most 255): '" + stem + "_converted.pdf'");
  EXPECT_EQ(out.files(), std::vector<std::string>{stem + ".pdf"});
}

// Reports a memory size picked by the test, so the limit can be met to the byte. The registry is
// handed a plain pointer, so an object of this type has to outlive the conversions that use it.
class FixedMemory : public backends::ProcessInfo {
 public:
  explicit FixedMemory(std::uint64_t bytes) : bytes_(bytes) {}
  std::uint64_t resident_bytes() override { return bytes_; }

 private:
  std::uint64_t bytes_;
};

TEST_F(PDFConverterTest, MemoryCheckFailsOnlyAboveTheLimit) {
  const std::string input = in.write("a.pdf", test::make_pdf({{}}));
  // 512 shifted left by 20 is 536,870,912 bytes, exactly the default limit of 512 MB, and still
  // passes. 642,000,000 divided by 1,048,576 is about 612.26, hence the 612.3 MB in the message.
  FixedMemory at_limit(512ull << 20), above(642'000'000);
  registry->replace("process-info", &at_limit);
  EXPECT_NO_THROW(converter.convert_to_pdf(input, out.path()));
  registry->replace("process-info", &above);
  EXPECT_EQ(failure_of(converter, input, out / "never"),
            "Memory limit exceeded. Current: 612.3 MB, Limit: 512.0 MB");
  // The check comes before the output folder is made, so a refused conversion leaves no empty
  // folder.
  EXPECT_FALSE(fs::exists(out / "never"));
  // The backend still reports the size that was just refused, so success here shows that 0 MB,
  // like No limit, turns the check off.
  converter.settings.set("memory_limit", std::string("0 MB"));
  EXPECT_NO_THROW(converter.convert_to_pdf(input, out.path()));
  converter.settings.set("memory_limit", std::string("No limit"));
  EXPECT_NO_THROW(converter.convert_to_pdf(input, out.path()));
}

TEST_F(PDFConverterTest, MemoryCheckReadsTheRealResidentSize) {
  const std::string input = in.write("a.pdf", test::make_pdf({{}}));
  // A real process is far above 1 KB, so the check must fail whatever the machine. The limit is
  // shown as 0.0 MB because 1 KB rounds to that, and the current size is matched by pattern since
  // it varies.
  converter.settings.set("memory_limit", std::string("1 KB"));
  EXPECT_TRUE(std::regex_match(failure_of(converter, input, out.path()),
                               std::regex(R"(Memory limit exceeded\. Current: \d+\.\d MB, Limit: 0\.0 MB)")));
  // Without a process-info backend there is nothing to measure, and the 1 KB limit no longer stops
  // the conversion.
  registry->replace("process-info", nullptr);
  EXPECT_NO_THROW(converter.convert_to_pdf(input, out.path()));
}

TEST_F(PDFConverterTest, ConversionsOnManyThreadsNeverShareAnOutput) {
  const std::string input = in.write("a.pdf", test::make_pdf({{}}));
  // Sized before the threads start and not resized after, so every thread writes its own slot
  // without a lock. The index is captured by value because the loop changes it.
  std::vector<std::string> results(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < results.size(); ++i)
    threads.emplace_back([&, i] { results[i] = converter.convert_to_pdf(input, out.path()); });
  for (auto& t : threads) t.join();
  // std::unique compares neighbours only, so the sort has to come first for two equal paths to be
  // found.
  std::sort(results.begin(), results.end());
  EXPECT_EQ(std::unique(results.begin(), results.end()), results.end());
  EXPECT_EQ(out.files().size(), results.size());
}

class MetadataStampTest : public PDFConverterTest {
 protected:
  // Set up after the base fixture's members, so out already exists. The Keywords entry is not
  // among the stamped fields and serves to show that foreign entries survive.
  std::string pdf = out.write("page.pdf", test::make_pdf({{}, {}}, {{"/Keywords", "kept"}}));
};

TEST_F(MetadataStampTest, WritesTheFiveFieldsAndKeepsTheRest) {
  // The second argument supplies the name for Title and, in upper case, the extension for Subject;
  // the file being stamped is the first one.
  converter._add_pdf_metadata(pdf, "/in/page.markdown");
  const auto facts = test::read_pdf(pdf);
  EXPECT_EQ(facts.pages, 2);
  EXPECT_EQ(facts.info.at("Title"), "page.markdown");
  EXPECT_EQ(facts.info.at("Author"), "TALVORIN Converter");
  EXPECT_EQ(facts.info.at("Subject"), "Converted from .MARKDOWN");
  EXPECT_EQ(facts.info.at("Creator"), "TALVORIN");
  EXPECT_EQ(facts.info.at("Producer"), "TALVORIN PDF Converter - Developed by Ostrelle Software 2026");
  EXPECT_EQ(facts.info.at("Keywords"), "kept");
  EXPECT_TRUE(test::qpdf_check_clean(pdf));
  EXPECT_EQ(out.files(), std::vector<std::string>{"page.pdf"});
}

TEST_F(MetadataStampTest, ABarePagesFileTakesTheFieldsAsAnAppendedUpdate) {
  const std::string before = test::read_file(pdf);
  converter._add_pdf_metadata(pdf, "/in/Grüße.txt");
  const std::string after = test::read_file(pdf);
  // Comparing just the first before.size() bytes shows an append: the old file must be an
  // unchanged prefix of the new one.
  EXPECT_EQ(after.compare(0, before.size(), before), 0) << "the original bytes stay as they were";
  EXPECT_EQ(test::read_pdf(pdf).info.at("Title"), "Grüße.txt");
  EXPECT_TRUE(test::qpdf_check_clean(pdf));
}

TEST_F(MetadataStampTest, DocumentLevelPartsDoNotPassIntoTheStampedFile) {
  const std::string marked = out.write("marked.pdf", test::make_pdf({{}, {}}, {}, "/PageMode /UseOutlines"));
  const std::string compressed = out / "compressed.pdf";  // cross-reference stream: re-written whole
  ASSERT_EQ(test::run({"qpdf", "--object-streams=generate", marked, compressed}).status, 0);
  // Both files take the same checks because the stamp reaches them by different routes, and the
  // result must not depend on which.
  for (const std::string& pdf : {marked, compressed}) {
    converter._add_pdf_metadata(pdf, "/in/Grüße.txt");
    const auto facts = test::read_pdf(pdf);
    EXPECT_EQ(facts.info.at("Title"), "Grüße.txt") << pdf;
    EXPECT_EQ(facts.pages, 2) << pdf;
    // The qdf form is uncompressed, so a plain text search would find /PageMode even where the
    // stamped file keeps its objects in compressed streams.
    const auto qdf = test::run({"qpdf", "--qdf", pdf, "-"});
    EXPECT_EQ(qdf.out.find("/PageMode"), std::string::npos) << pdf;
    EXPECT_TRUE(test::qpdf_check_clean(pdf)) << pdf;
  }
}

TEST_F(MetadataStampTest, LeavesTheFileAloneWhenOffOrWithoutPdfPages) {
  const std::string before = test::read_file(pdf);
  converter.settings.set("include_metadata", false);
  converter._add_pdf_metadata(pdf, "/in/a.txt");
  EXPECT_EQ(test::read_file(pdf), before);
  // Switched on again so that the missing backend is the only reason left for the file to stay as
  // it was.
  converter.settings.set("include_metadata", true);
  registry->replace("pdf-pages", nullptr);
  converter._add_pdf_metadata(pdf, "/in/a.txt");
  EXPECT_EQ(test::read_file(pdf), before);
}

TEST_F(MetadataStampTest, IgnoresADamagedFileAndLeavesNoTemporaryFile) {
  const std::string damaged = out.write("bad.pdf", "%PDF-1.4\nnot really");
  converter._add_pdf_metadata(damaged, "/in/a.txt");
  EXPECT_EQ(test::read_file(damaged), "%PDF-1.4\nnot really");
  EXPECT_EQ(out.files(), (std::vector<std::string>{"bad.pdf", "page.pdf"}));
}

}  // namespace
}  // namespace talvorin
