// A PDF file written front to back: numbered objects, their offsets for the
// cross-reference table, and the trailer. Streams are written as they come, so
// nothing large is held in memory.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace talvorin::pdfwrite {

// A number as PDF writes it: at most four decimals, no exponent, no trailing zeros.
std::string pdf_number(double value);

// A reference to object `number` ("12 0 R").
inline std::string ref(int number) { return std::to_string(number) + " 0 R"; }

// Now, as a PDF date in local time ("D:20260131120000+01'00'").
std::string creation_date();

class PdfFile {
 public:
  // Creates (or empties) the file; throws std::runtime_error with the system's reason.
  explicit PdfFile(const std::string& path);
  ~PdfFile();
  PdfFile(const PdfFile&) = delete;
  PdfFile& operator=(const PdfFile&) = delete;

  // Reserves an object number to refer to before the object is written.
  int reserve();
  // Starts object `number` ("n 0 obj"); end it with end_object().
  void begin_object(int number);
  void end_object();

  void write(std::string_view text);
  // Object `number`: a stream of data whose dictionary holds its /Length and `keys`
  // (each with its leading blank).
  void write_stream_object(int number, std::string_view keys, std::string_view data);
  std::size_t offset() const { return offset_; }

  // Writes the cross-reference table and trailer, then closes the file.
  void finish(int root, int info);

 private:
  [[noreturn]] void fail() const;

  std::string path_;
  std::FILE* file_ = nullptr;
  std::size_t offset_ = 0;
  std::vector<std::size_t> offsets_;  // by object number - 1; 0 until written
};

}  // namespace talvorin::pdfwrite
