// table-reader: CSV on libcsv, read in one streaming pass.
//
// - Fields separated by commas; double quotes quote a field, which may then hold
//   commas, line breaks and doubled quotes. Blanks and tabs around a field go.
// - The first record names the columns; every later one is a data row.
// - Blank lines are left out. A UTF-8 byte order mark at the start is dropped.
// - The file must be UTF-8: any other byte sequence fails the read.
// - Every value is the text as written; an empty field is empty text. Names are
//   kept as written, empty and repeated ones included.
// - A row shorter than the header is padded with empty values; a row longer than it
//   widens the table with columns that have no name. Nothing is dropped.
// - Only the rows asked for are kept; the rest are counted, so memory follows the
//   kept rows, not the file.
#include <csv.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

#include "backends/api/backend.h"
#include "backends/api/table_reader.h"
#include "backends/table-reader/csv_table.h"
#include "common/file_error.h"

namespace talvorin::backends {

namespace {

constexpr std::size_t kChunk = 1 << 16;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Carries the builder through libcsv's C callbacks, which must not throw: the first
// failure is kept and rethrown after the parser returns.
struct Feed {
  csv::TableBuilder builder;
  std::exception_ptr failure;

  static void on_field(void* data, std::size_t size, void* self) {
    auto* feed = static_cast<Feed*>(self);
    if (feed->failure) return;
    try {
      feed->builder.field(std::string_view(static_cast<const char*>(data), data ? size : 0));
    } catch (...) {
      feed->failure = std::current_exception();
    }
  }
  static void on_record(int, void* self) {
    auto* feed = static_cast<Feed*>(self);
    if (feed->failure) return;
    try {
      feed->builder.end_record();
    } catch (...) {
      feed->failure = std::current_exception();
    }
  }
};

struct Parser {
  csv_parser parser;
  Parser() {
    if (csv_init(&parser, 0) != 0) throw std::runtime_error("libcsv could not start");
    csv_set_blk_size(&parser, 4096);
  }
  ~Parser() { csv_free(&parser); }
};

class CsvTableReader final : public TableReader {
 public:
  Table read(const std::string& path, std::size_t keep_rows) override {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) throw file_error(errno, path);

    Feed feed{csv::TableBuilder(keep_rows), nullptr};
    Parser p;
    std::string chunk(kChunk, '\0');
    bool first = true;
    while (true) {
      const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), file.get());
      if (got == 0) break;
      std::string_view bytes(chunk.data(), got);
      if (first && bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) bytes.remove_prefix(kByteOrderMark.size());
      first = false;
      if (csv_parse(&p.parser, bytes.data(), bytes.size(), Feed::on_field, Feed::on_record, &feed) != bytes.size())
        throw std::runtime_error(std::string("cannot read CSV: ") + csv_strerror(csv_error(&p.parser)));
      if (feed.failure) std::rethrow_exception(feed.failure);
    }
    if (std::ferror(file.get())) throw file_error(errno, path);
    csv_fini(&p.parser, Feed::on_field, Feed::on_record, &feed);
    if (feed.failure) std::rethrow_exception(feed.failure);
    return feed.builder.finish();
  }
};

}  // namespace

}  // namespace talvorin::backends

TALVORIN_BACKEND(talvorin::backends::TableReader, new talvorin::backends::CsvTableReader())
