#include "converter/rtf_text.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <optional>
#include <utility>

#include "common/utf8.h"
#include "converter/code_pages.h"
#include "converter/text_reading.h"

namespace talvorin {

namespace {

// Real documents nest a few dozen groups; the bound keeps hostile ones from growing
// the group stack without end.
constexpr std::size_t kMaxDepth = 1000;
constexpr std::size_t kMaxWordLength = 32;
constexpr long long kMaxParameter = 0x7FFFFFFF;
constexpr int kMaxFallbackLength = 64;

enum class Destination : unsigned char { Body, Footnote, FontTable, Skipped };

// What a group inherits from its parent and gives back when it ends.
struct Group {
  Destination destination = Destination::Body;
  bool hidden = false;       // \v
  bool list_marker = false;  // \listtext, \pntext: the number or bullet of a list item
  int fallback_length = 1;   // \ucN: characters that stand in for each \uN
  int font = -1;             // \fN; -1 for the document's default font
};

struct Font {
  int code_page = 0;     // \cpgN
  int charset_page = 0;  // the code page of its \fcharsetN
  bool symbol = false;   // \fcharset2: its characters are pictures, not letters
};

constexpr char32_t kBullet = 0x2022;

// Characters of symbol fonts (Symbol, Wingdings, OpenSymbol) as writers give them.
bool symbol_font_character(char32_t cp) { return cp >= 0xF020 && cp <= 0xF0FF; }

// A stream of paragraphs: the body's, or the footnotes'.
struct Flow {
  std::string paragraph;
  std::vector<std::string> paragraphs;

  void end() {
    if (paragraph.find_first_not_of(" \t\n") != std::string::npos) paragraphs.push_back(std::move(paragraph));
    paragraph.clear();
  }
};

// Destinations whose text is not on the page. Those marked \* are skipped anyway;
// these are the ones writers leave unmarked.
bool skipped_destination(std::string_view word) {
  static constexpr std::string_view kWords[] = {
      // tables and document properties
      "colortbl", "stylesheet", "listtable", "listoverridetable", "revtbl", "rsidtbl", "filetbl", "info", "generator",
      "themedata", "colorschememapping", "latentstyles", "datastore", "xmlnstbl", "pgdsctbl", "userprops", "docvar",
      "template", "fontemb", "falt",
      // page furniture and footnote separators
      "header", "headerl", "headerr", "headerf", "footer", "footerl", "footerr", "footerf", "ftnsep", "ftnsepc",
      "ftncn", "aftnsep", "aftnsepc", "aftncn",
      // pictures, objects, shapes' properties
      "pict", "nonshppict", "objdata", "objclass", "sp",
      // field codes, bookmarks, index and contents entries, comments, list number templates
      "fldinst", "bkmkstart", "bkmkend", "xe", "tc", "annotation", "atnid", "atnauthor", "atndate", "pntxta", "pntxtb"};
  return std::find(std::begin(kWords), std::end(kWords), word) != std::end(kWords);
}

// Control words that stand for one character.
std::optional<char32_t> named_character(std::string_view word) {
  static constexpr std::pair<std::string_view, char32_t> kWords[] = {
      {"emdash", 0x2014},    {"endash", 0x2013},    {"emspace", 0x2003}, {"enspace", 0x2002},
      {"qmspace", 0x2005},   {"bullet", 0x2022},    {"lquote", 0x2018},  {"rquote", 0x2019},
      {"ldblquote", 0x201C}, {"rdblquote", 0x201D}, {"zwj", 0x200D},     {"zwnj", 0x200C},
      {"ltrmark", 0x200E},   {"rtlmark", 0x200F},   {"zwbo", 0x200B},    {"zwnbo", 0x2060}};
  for (const auto& [name, character] : kWords)
    if (name == word) return character;
  return std::nullopt;
}

bool letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool digit(char c) { return c >= '0' && c <= '9'; }
int hex_value(char c) {
  if (digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = utf8::valid_sequence(text.substr(i));
    if (length == 0) return false;
    i += length;
  }
  return true;
}

class Reader {
 public:
  Reader(std::string_view rtf) : in_(rtf), raw_utf8_(valid_utf8(rtf)) {}

  std::vector<std::string> read() {
    while (at_ < in_.size() && !done_) step();
    flush_bytes();
    body_.end();
    footnotes_.end();
    std::vector<std::string> paragraphs = std::move(body_.paragraphs);
    std::move(footnotes_.paragraphs.begin(), footnotes_.paragraphs.end(), std::back_inserter(paragraphs));
    return paragraphs;
  }

 private:
  void step() {
    switch (in_[at_]) {
      case '{': ++at_; open_group(); break;
      case '}': ++at_; close_group(); break;
      case '\\': ++at_; control(); break;
      case '\r':
      case '\n': ++at_; break;  // line ends in the file are not text
      default: text(); break;
    }
  }

  bool skipping() const {
    return overflow_ > 0 || groups_.empty() || groups_.back().destination == Destination::Skipped;
  }

  // The stand-ins that follow a \uN are read and dropped.
  bool take_fallback() {
    if (fallback_left_ == 0) return false;
    --fallback_left_;
    return true;
  }

  // "\*" asks to skip the group unless the destination word after it is one we read.
  void settle_star() {
    if (!starred_) return;
    starred_ = false;
    if (!skipping()) groups_.back().destination = Destination::Skipped;
  }

  void open_group() {
    settle_star();
    fallback_left_ = 0;
    flush_bytes();
    if (overflow_ > 0 || groups_.size() >= kMaxDepth) {
      ++overflow_;
      return;
    }
    groups_.push_back(groups_.empty() ? Group{} : groups_.back());
  }

  void close_group() {
    settle_star();
    fallback_left_ = 0;
    flush_bytes();
    if (overflow_ > 0) {
      --overflow_;
      return;
    }
    const Group closed = groups_.back();
    groups_.pop_back();
    if (groups_.empty()) {
      done_ = true;  // the document's own group has ended: what follows is not RTF
      return;
    }
    if (closed.destination == Destination::Footnote && groups_.back().destination != Destination::Footnote)
      footnotes_.end();
  }

  void text() {
    const auto c = static_cast<unsigned char>(in_[at_]);
    std::size_t length = 1;
    if (c >= 0x80 && raw_utf8_) {
      length = utf8::valid_sequence(in_.substr(at_));
      if (length == 0) {  // the rest of a character whose start went to "\" or \binN
        ++at_;
        return;
      }
    }
    const std::string_view piece = in_.substr(at_, length);
    at_ += length;
    settle_star();
    if (skipping() || take_fallback()) return;
    if ((c >= 0x80 && !raw_utf8_) || (c > 0x20 && symbol_bullet())) {
      add_byte(c);
      return;
    }
    flush_bytes();
    if (c == '\t') add_text("\t");
    else if (c >= 0x20 && c != 0x7F) add_text(piece);
  }

  void control() {
    if (at_ >= in_.size()) return;
    const char c = in_[at_];
    if (letter(c)) {
      control_word();
      return;
    }
    ++at_;
    if (c != '*') settle_star();
    if (c == '\'') {
      hex_byte();
      return;
    }
    if (skipping() || take_fallback()) return;
    flush_bytes();
    switch (c) {
      case '{':
      case '}':
      case '\\': add_text(std::string_view(&in_[at_ - 1], 1)); break;
      case '~': add_code_point(0x00A0); break;  // non-breaking space
      case '_': add_code_point(0x2011); break;  // non-breaking hyphen
      case '\t': add_text("\t"); break;
      case '\r':
      case '\n': end_paragraph(); break;  // an escaped line end is a paragraph mark
      case '*': starred_ = true; break;
      default: break;  // \- (optional hyphen), \: and \| show nothing
    }
  }

  void hex_byte() {
    int value = -1;
    if (at_ + 1 < in_.size() && hex_value(in_[at_]) >= 0 && hex_value(in_[at_ + 1]) >= 0) {
      value = hex_value(in_[at_]) * 16 + hex_value(in_[at_ + 1]);
      at_ += 2;
    }
    if (skipping() || take_fallback() || value < 0) return;
    add_byte(static_cast<unsigned char>(value));
  }

  void control_word() {
    const std::size_t start = at_;
    while (at_ < in_.size() && letter(in_[at_])) ++at_;
    const std::string_view word = in_.substr(start, std::min(at_ - start, kMaxWordLength));
    bool negative = false;
    if (at_ + 1 < in_.size() && in_[at_] == '-' && digit(in_[at_ + 1])) {
      negative = true;
      ++at_;
    }
    std::optional<int> parameter;
    if (at_ < in_.size() && digit(in_[at_])) {
      long long value = 0;
      for (; at_ < in_.size() && digit(in_[at_]); ++at_) value = std::min(value * 10 + (in_[at_] - '0'), kMaxParameter);
      parameter = static_cast<int>(negative ? -value : value);
    }
    if (at_ < in_.size() && in_[at_] == ' ') ++at_;  // the delimiter belongs to the word

    if (word != "footnote") settle_star();  // the one starred destination we read
    starred_ = false;
    if (word == "bin") {  // raw bytes follow, braces and backslashes among them
      if (parameter && *parameter > 0)
        at_ += std::min<std::size_t>(static_cast<std::size_t>(*parameter), in_.size() - at_);
      return;
    }
    if (skipping() || take_fallback()) return;
    flush_bytes();
    apply(word, parameter);
  }

  void apply(std::string_view word, std::optional<int> parameter) {
    Group& group = groups_.back();
    if (group.destination == Destination::FontTable) {
      font_table_word(word, parameter);
      return;
    }
    if (word == "fonttbl") {
      group.destination = Destination::FontTable;
    } else if (word == "footnote") {
      footnotes_.end();
      group.destination = Destination::Footnote;
    } else if (skipped_destination(word)) {
      group.destination = Destination::Skipped;
    } else if (word == "listtext" || word == "pntext") {
      group.list_marker = true;
    } else if (word == "par" || word == "sect" || word == "page" || word == "row" || word == "nestrow" ||
               word == "column") {
      end_paragraph();
    } else if (word == "line") {
      add_text("\n");
    } else if (word == "tab" || word == "cell" || word == "nestcell") {
      add_text("\t");
    } else if (word == "u" && parameter) {
      // A signed 16-bit unit; some writers give characters beyond it whole.
      const long long unit = *parameter < 0 ? *parameter + 0x10000LL : *parameter;
      if (unit >= 0 && unit <= 0xFFFF) add_code_unit(static_cast<char16_t>(unit));
      else if (unit > 0xFFFF && unit <= 0x10FFFF) add_code_point(static_cast<char32_t>(unit));
      fallback_left_ = group.fallback_length;
    } else if (word == "uc" && parameter) {
      group.fallback_length = std::clamp(*parameter, 0, kMaxFallbackLength);
    } else if (word == "ansi") {
      document_code_page_ = 1252;
    } else if (word == "mac") {
      document_code_page_ = 10000;
    } else if (word == "pc") {
      document_code_page_ = 437;
    } else if (word == "pca") {
      document_code_page_ = 850;
    } else if (word == "ansicpg" && parameter && *parameter > 0) {
      document_code_page_ = *parameter;
    } else if (word == "deff" && parameter) {
      default_font_ = *parameter;
    } else if (word == "f" && parameter) {
      group.font = *parameter;
    } else if (word == "plain") {
      group.font = -1;
      group.hidden = false;
    } else if (word == "v") {
      group.hidden = parameter.value_or(1) != 0;
    } else if (word == "chftn") {
      // The reference in the body counts; the footnote repeats its number.
      if (group.destination != Destination::Footnote) ++footnotes_seen_;
      add_text("[" + std::to_string(footnotes_seen_) + "]");
    } else if (auto character = named_character(word)) {
      add_code_point(*character);
    }
  }

  void font_table_word(std::string_view word, std::optional<int> parameter) {
    if (!parameter) return;
    if (word == "f") font_entry_ = *parameter;
    else if (word == "cpg") fonts_[font_entry_].code_page = *parameter;
    else if (word == "fcharset") {
      fonts_[font_entry_].charset_page = code_page_of_charset(*parameter);
      fonts_[font_entry_].symbol = *parameter == 2;
    }
  }

  const Font* font() const {
    const auto found = fonts_.find(groups_.back().font >= 0 ? groups_.back().font : default_font_);
    return found == fonts_.end() ? nullptr : &found->second;
  }

  int code_page() const {
    if (const Font* f = font()) {
      if (f->code_page > 0) return f->code_page;
      if (f->charset_page > 0) return f->charset_page;
    }
    return document_code_page_;
  }

  // A list's bullet drawn from a symbol font, which the page does not have, shows as
  // a bullet.
  bool symbol_bullet() const {
    if (!groups_.back().list_marker) return false;
    const Font* f = font();
    return f && f->symbol;
  }

  // The flow a paragraph mark ends, and the one text goes to (none for hidden text).
  Flow* flow() {
    if (skipping()) return nullptr;
    switch (groups_.back().destination) {
      case Destination::Body: return &body_;
      case Destination::Footnote: return &footnotes_;
      default: return nullptr;
    }
  }
  Flow* text_flow() { return groups_.empty() || groups_.back().hidden ? nullptr : flow(); }

  void end_paragraph() {
    if (Flow* f = flow()) f->end();
  }

  void add_text(std::string_view text) {
    high_surrogate_ = 0;
    if (Flow* f = text_flow()) f->paragraph += text;
  }

  void add_code_point(char32_t cp) {
    if (symbol_font_character(cp) && !groups_.empty() && groups_.back().list_marker) cp = kBullet;
    std::string text;
    utf8::append_code_point(cp, text);
    add_text(text);
  }

  void add_code_unit(char16_t unit) {
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      high_surrogate_ = unit;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      if (high_surrogate_) add_code_point(0x10000 + ((high_surrogate_ - 0xD800) << 10) + (unit - 0xDC00));
      high_surrogate_ = 0;
    } else if (unit >= 0x20 || unit == '\t') {
      add_code_point(unit);
    }
  }

  // Bytes in a code page wait until the character they belong to is complete.
  void add_byte(unsigned char byte) {
    if (!text_flow()) return;
    if (symbol_bullet()) {
      flush_bytes();
      add_code_point(kBullet);
      return;
    }
    const int page = code_page();
    if (!pending_bytes_.empty() && page != pending_page_) flush_bytes();
    pending_page_ = page;
    pending_bytes_ += static_cast<char>(byte);
  }

  void flush_bytes() {
    if (pending_bytes_.empty()) return;
    std::string decoded;
    decoder_.append(pending_bytes_, pending_page_, decoded);
    pending_bytes_.clear();
    std::erase_if(decoded, [](char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\t'; });
    add_text(decoded);
  }

  std::string_view in_;
  std::size_t at_ = 0;
  const bool raw_utf8_;
  bool done_ = false;

  std::vector<Group> groups_;
  std::size_t overflow_ = 0;  // groups beyond kMaxDepth still open
  int fallback_left_ = 0;
  bool starred_ = false;
  char16_t high_surrogate_ = 0;

  int document_code_page_ = 1252;
  int default_font_ = -1;
  int font_entry_ = -1;
  std::map<int, Font> fonts_;
  CodePageDecoder decoder_;
  std::string pending_bytes_;
  int pending_page_ = 0;

  Flow body_, footnotes_;
  int footnotes_seen_ = 0;
};

// Where the document's own group opens, after a byte-order mark and white space.
std::optional<std::size_t> rtf_start(std::string_view text) {
  std::size_t at = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  at = std::min(text.find_first_not_of(" \t\r\n", at), text.size());
  if (text.substr(at, 5) != "{\\rtf") return std::nullopt;
  return at;
}

}  // namespace

std::vector<std::string> rtf_paragraphs(std::string_view rtf) {
  const auto start = rtf_start(rtf);
  if (!start) {
    std::vector<std::string> lines;
    const std::string text = drop_invalid_utf8(rtf);
    for_each_line(text, [&](std::string_view line) {
      if (line.find_first_not_of(" \t\v\f") != std::string_view::npos) lines.emplace_back(line);
    });
    return lines;
  }
  return Reader(rtf.substr(*start)).read();
}

}  // namespace talvorin
