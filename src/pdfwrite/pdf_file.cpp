/*
 * Writes a PDF in one pass, counting the bytes itself in offset_. reserve hands out numbers,
 * begin_object notes where an object starts, and finish turns those offsets into the
 * cross-reference table. Bytes must therefore go through write, and finish comes last because it
 * closes the file.
 */
#include "pdfwrite/pdf_file.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <ctime>
#include <stdexcept>

#include "common/file_error.h"

namespace talvorin::pdfwrite {

std::string pdf_number(double value) {
  if (!std::isfinite(value)) value = 0;
  // Without this a tiny negative such as -0.00003 would come out as "-0.0000".
  if (std::fabs(value) < 0.00005) return "0";
  char text[64];
  auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 4);
  if (ec != std::errc()) return "0";
  std::string out(text, end);
  while (out.back() == '0') out.pop_back();
  // 12.5 is printed as "12.5000" and cut to "12.5"; 200 goes from "200.0000" to "200." and then
  // "200", the point having shielded its own zeros.
  if (out.back() == '.') out.pop_back();
  return out;
}

std::string creation_date() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "D:%Y%m%d%H%M%S", &local);
  // "+0100" becomes "+01'00'".
  char zone[8];
  std::strftime(zone, sizeof zone, "%z", &local);
  std::string z(zone);
  if (z.size() == 5) z = z.substr(0, 3) + "'" + z.substr(3) + "'";
  return stamp + z;
}

PdfFile::PdfFile(const std::string& path) : path_(path) {
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) fail();
  // Binary comment line: tells transfer programs the file is not text.
  write("%PDF-1.5\n%\xE2\xE3\xCF\xD3\n");
}

PdfFile::~PdfFile() {
  if (file_) std::fclose(file_);
}

int PdfFile::reserve() {
  offsets_.push_back(0);
  // Numbers start at 1, as object 0 heads the free list; the table's size is one larger for it.
  return static_cast<int>(offsets_.size());
}

void PdfFile::begin_object(int number) {
  // at() throws for a number that was never reserved.
  offsets_.at(number - 1) = offset_;
  write(std::to_string(number) + " 0 obj\n");
}

void PdfFile::end_object() { write("\nendobj\n"); }

void PdfFile::write(std::string_view text) {
  if (text.empty()) return;
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) fail();
  offset_ += text.size();
}

void PdfFile::write_stream_object(int number, std::string_view keys, std::string_view data) {
  begin_object(number);
  write("<< /Length " + std::to_string(data.size()) + std::string(keys) + " >>\nstream\n");
  write(data);
  write("\nendstream");
  end_object();
}

void PdfFile::finish(int root, int info) {
  const std::size_t xref = offset_;
  std::string table = "xref\n0 " + std::to_string(offsets_.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t at : offsets_) {
    char row[32];
    // A row must be exactly 20 bytes, hence the blank before the newline. An object right after
    // the 15-byte header gives "0000000015 00000 n ".
    std::snprintf(row, sizeof row, "%010zu 00000 n \n", at);
    table += row;
  }
  write(table);
  write("trailer\n<< /Size " + std::to_string(offsets_.size() + 1) + " /Root " + ref(root) + " /Info " + ref(info) + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n");
  std::FILE* file = file_;
  // Cleared before closing, so the destructor does not close the file again when fail throws.
  file_ = nullptr;
  // Closing flushes buffered bytes, so a full disk may show only here.
  if (std::fclose(file) != 0) fail();
}

void PdfFile::fail() const { throw file_error(errno, path_); }

}  // namespace talvorin::pdfwrite
