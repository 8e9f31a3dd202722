#include "backends/workbook-reader/xls_records.h"

#include <cstring>
#include <optional>
#include <stdexcept>

#include "backends/workbook-reader/cell_text.h"
#include "common/utf8.h"

namespace talvorin::backends::workbook {

namespace {

enum Record : std::uint16_t {
  kFormula = 0x0006,
  kEof = 0x000A,
  kDate1904 = 0x0022,
  kContinue = 0x003C,
  kBoundSheet = 0x0085,
  kXf = 0x00E0,
  kBoolErr = 0x0205,
  kString = 0x0207,
  kFormat = 0x041E,
  kBof = 0x0809,
};
constexpr std::uint16_t kBiff8 = 0x0600;

[[noreturn]] void cut_short() { throw std::runtime_error("a record is cut short"); }

unsigned byte(std::string_view s, std::size_t at) {
  if (at >= s.size()) cut_short();
  return static_cast<unsigned char>(s[at]);
}
std::uint16_t u16(std::string_view s, std::size_t at) {
  return static_cast<std::uint16_t>(byte(s, at) | byte(s, at + 1) << 8);
}
std::uint32_t u32(std::string_view s, std::size_t at) { return u16(s, at) | static_cast<std::uint32_t>(u16(s, at + 2)) << 16; }
double f64(std::string_view s, std::size_t at) {
  if (at + 8 > s.size()) cut_short();
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = bits << 8 | byte(s, at + i);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Characters of a BIFF8 string, stored as single bytes (the low half of UTF-16) or
// as UTF-16LE, spread over a record and the CONTINUE records after it; each
// continuation starts with its own flags byte.
class StringReader {
 public:
  explicit StringReader(std::vector<std::string_view> pieces) : pieces_(std::move(pieces)) {}

  // Reads count characters from offset at of the first piece, whose flags byte is at
  // flags_at.
  std::string read(std::size_t flags_at, std::size_t at, std::size_t count) {
    std::size_t piece = 0;
    bool wide = byte(pieces_[0], flags_at) & 1;
    std::string out;
    std::uint32_t high_surrogate = 0;
    for (std::size_t i = 0; i < count; ++i) {
      if (at >= pieces_[piece].size()) {
        if (++piece >= pieces_.size()) cut_short();
        wide = byte(pieces_[piece], 0) & 1;
        at = 1;
      }
      std::uint32_t unit = wide ? u16(pieces_[piece], at) : byte(pieces_[piece], at);
      at += wide ? 2 : 1;
      if (unit >= 0xD800 && unit < 0xDC00) {
        high_surrogate = unit;
        continue;
      }
      if (unit >= 0xDC00 && unit < 0xE000) {
        if (!high_surrogate) continue;  // a lone half: left out
        unit = 0x10000 + ((high_surrogate - 0xD800) << 10) + (unit - 0xDC00);
      }
      high_surrogate = 0;
      utf8::append_code_point(unit, out);
    }
    return out;
  }

 private:
  std::vector<std::string_view> pieces_;
};

std::string short_string(std::string_view data, std::size_t count_at) {
  return StringReader({data}).read(count_at + 1, count_at + 2, byte(data, count_at));
}

std::string error_text(unsigned code) {
  switch (code) {
    case 0x00: return "#NULL!";
    case 0x07: return "#DIV/0!";
    case 0x0F: return "#VALUE!";
    case 0x17: return "#REF!";
    case 0x1D: return "#NAME?";
    case 0x24: return "#NUM!";
    case 0x2A: return "#N/A";
    default: return "#ERROR!";
  }
}

struct Rec {
  std::uint16_t type;
  std::string_view data;
};

// The records of a stream from an offset on, one at a time.
class Records {
 public:
  Records(std::string_view stream, std::size_t at) : stream_(stream), at_(at) {}
  std::optional<Rec> next() {
    if (at_ + 4 > stream_.size()) return std::nullopt;
    const std::uint16_t type = u16(stream_, at_), size = u16(stream_, at_ + 2);
    if (at_ + 4 + size > stream_.size()) cut_short();
    Rec rec{type, stream_.substr(at_ + 4, size)};
    at_ += 4 + size;
    return rec;
  }
  // The data of the CONTINUE records that follow, taken.
  std::vector<std::string_view> continuations() {
    std::vector<std::string_view> out;
    while (at_ + 4 <= stream_.size() && u16(stream_, at_) == kContinue) out.push_back(next()->data);
    return out;
  }

 private:
  std::string_view stream_;
  std::size_t at_;
};

struct Globals {
  struct SheetAt {
    std::string name;
    std::uint32_t offset;
  };
  std::vector<SheetAt> worksheets;
  std::map<unsigned, std::string> formats;  // custom number formats by id
  std::vector<unsigned> xf_formats;          // number format id of each cell format
  DateSystem dates = DateSystem::Since1900;

  NumberFormat format_of_xf(unsigned xf) const {
    if (xf >= xf_formats.size()) return {};
    const unsigned id = xf_formats[xf];
    const auto custom = formats.find(id);
    return custom != formats.end() ? format_of_code(custom->second) : builtin_format(id);
  }
};

std::optional<Globals> read_globals(std::string_view stream) {
  Records records(stream, 0);
  const auto bof = records.next();
  if (!bof || bof->type != kBof || u16(bof->data, 0) != kBiff8) return std::nullopt;
  Globals globals;
  while (const auto rec = records.next()) {
    if (rec->type == kEof) break;
    switch (rec->type) {
      case kBoundSheet:
        if (byte(rec->data, 5) == 0)  // a worksheet; no chart, macro or module sheet
          globals.worksheets.push_back({short_string(rec->data, 6), u32(rec->data, 0)});
        break;
      case kFormat: {
        std::vector<std::string_view> pieces{rec->data};
        for (auto c : records.continuations()) pieces.push_back(c);
        globals.formats[u16(rec->data, 0)] = StringReader(pieces).read(4, 5, u16(rec->data, 2));
        break;
      }
      case kXf:
        globals.xf_formats.push_back(u16(rec->data, 2));
        break;
      case kDate1904:
        if (u16(rec->data, 0) == 1) globals.dates = DateSystem::Since1904;
        break;
      default:
        break;
    }
  }
  return globals;
}

std::vector<RecordCell> read_sheet(std::string_view stream, const Globals& globals, std::uint32_t offset) {
  std::vector<RecordCell> cells;
  Records records(stream, offset);
  const auto bof = records.next();
  if (!bof || bof->type != kBof) throw std::runtime_error("a sheet does not start where the workbook says");
  std::optional<RecordCell> awaiting_string;  // a formula whose text follows in a STRING record
  while (const auto rec = records.next()) {
    if (rec->type == kEof) break;
    if (rec->type == kFormula) {
      const std::string_view d = rec->data;
      RecordCell cell{u16(d, 0), u16(d, 2), {}};
      if (u16(d, 12) != 0xFFFF) {
        cell.text = value_text(f64(d, 6), globals.format_of_xf(u16(d, 4)), globals.dates);
      } else {
        switch (byte(d, 6)) {
          case 0:
            awaiting_string = cell;
            continue;
          case 1: cell.text = boolean_text(byte(d, 8) != 0); break;
          case 2: cell.text = error_text(byte(d, 8)); break;
          default: break;  // an empty text
        }
      }
      cells.push_back(std::move(cell));
    } else if (rec->type == kString && awaiting_string) {
      std::vector<std::string_view> pieces{rec->data};
      for (auto c : records.continuations()) pieces.push_back(c);
      awaiting_string->text = StringReader(pieces).read(2, 3, u16(rec->data, 0));
      cells.push_back(std::move(*awaiting_string));
      awaiting_string.reset();
    } else if (rec->type == kBoolErr) {
      const std::string_view d = rec->data;
      const unsigned value = byte(d, 6);
      cells.push_back({u16(d, 0), u16(d, 2), byte(d, 7) ? error_text(value) : boolean_text(value != 0)});
    }
  }
  return cells;
}

}  // namespace

std::map<std::string, std::vector<RecordCell>> read_record_cells(std::string_view workbook_stream) {
  std::map<std::string, std::vector<RecordCell>> by_sheet;
  const auto globals = read_globals(workbook_stream);
  if (!globals) return by_sheet;
  for (const auto& sheet : globals->worksheets) by_sheet[sheet.name] = read_sheet(workbook_stream, *globals, sheet.offset);
  return by_sheet;
}

}  // namespace talvorin::backends::workbook
