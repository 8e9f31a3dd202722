/*
 * Holds the settings as typed values under one mutex and turns their display texts into page
 * sizes, margins, resolutions and limits. The table in keys() fixes which names exist and, through
 * each default, the type of each; parse, get and set_all consult it. The numeric readers go
 * through get_string, which locks for itself, so none of them may be called with mutex_ held.
 * Texts they do not recognise end in a fixed fallback rather than an error.
 */
#include "converter/settings.h"

#include <locale.h>
#include <stdlib.h>

#include <charconv>
#include <cmath>
#include <limits>

#include "common/strings.h"

namespace talvorin {

using namespace std::string_literals;

namespace {

constexpr long long kLongest = std::numeric_limits<long long>::max();
constexpr long long kShortest = std::numeric_limits<long long>::min();

// A whole decimal number with an optional sign. One beyond the range of long long
// saturates at its nearest end when saturate is set, and is refused otherwise.
std::optional<long long> parse_whole(std::string_view text, bool saturate = false) {
  // from_chars takes a minus but no plus, so a leading plus is dropped here. "+-5" keeps its plus
  // and is therefore refused.
  if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
  long long value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be used up: "12abc" stops at the a and is refused. A number out of range
  // still has all its digits consumed, so it passes this test and is judged by ec below.
  if (end != text.data() + text.size() || text.empty()) return std::nullopt;
  if (ec == std::errc::result_out_of_range && saturate) return text.front() == '-' ? kShortest : kLongest;
  if (ec != std::errc()) return std::nullopt;
  return value;
}

// Needs a factor above zero. Dividing the limits first avoids the overflow itself: with factor 60,
// any n above 153722867280912930 gives kLongest without being multiplied.
long long saturating_times(long long n, long long factor) {
  if (n > kLongest / factor) return kLongest;
  if (n < kShortest / factor) return kShortest;
  return n * factor;
}

// A decimal fraction with an optional sign, read without regard to the locale. One too
// large for a double saturates at the largest double, one too small becomes 0.
std::optional<double> parse_fraction(std::string_view text) {
  if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
  double number = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (end != text.data() + text.size() || text.empty()) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    // from_chars leaves the number unset: the C locale's reading tells which end it is.
    static const locale_t c_locale = ::newlocale(LC_ALL_MASK, "C", nullptr);
    // strtod_l needs a terminated string, hence the copy. "1e999" reads as infinity and becomes
    // the largest double, "-1e999" its negative, while a tiny number is returned as read.
    const double read = ::strtod_l(std::string(text).c_str(), nullptr, c_locale);
    return std::isinf(read) ? std::copysign(std::numeric_limits<double>::max(), read) : read;
  }
  if (ec != std::errc()) return std::nullopt;
  return number;
}

}  // namespace

const std::vector<ConversionSettings::Key>& ConversionSettings::keys() {
  // The s and LL suffixes settle which alternative the variant holds, and that alternative is the
  // key's type for parse, get and control_of. Changing a default's type changes how the setting is
  // read and edited.
  static const std::vector<Key> table = {
      {"quality", "High (300 DPI)"s},
      {"pagesize", "A4"s},
      {"img_quality", 95LL},
      {"auto_rotate", true},
      {"preserve_formatting", true},
      {"overwrite", false},
      {"create_subfolder", false},
      {"subfolder_name", "Converted_PDFs"s},
      {"filename_pattern", "{original_name}.pdf"s},
      {"show_notification", true},
      {"multipage", "As in original file"s},
      {"combined_file", "Combined.pdf"s},
      {"timeout", "5 minutes"s},
      {"memory_limit", "512 MB"s},
      {"output_type", "PDF"s},
      {"include_metadata", true},
      {"page_orientation", "Portrait"s},
      {"compression", "Standard"s},
      {"page_margins", "Normal (1 inch)"s},
  };
  return table;
}

std::optional<SettingValue> ConversionSettings::default_of(std::string_view key) {
  for (const Key& k : keys())
    if (k.name == key) return k.default_value;
  return std::nullopt;
}

// Booleans are matched exactly, so "True" is refused here although the settings file writes it
// that way. Whole numbers are not held to the slider's range, and strings are not compared with
// the choices.
std::optional<SettingValue> ConversionSettings::parse(std::string_view key, std::string_view text) {
  auto def = default_of(key);
  if (!def) return std::nullopt;
  if (std::holds_alternative<bool>(*def)) {
    if (text == "true") return true;
    if (text == "false") return false;
    return std::nullopt;
  }
  if (std::holds_alternative<long long>(*def)) {
    auto n = parse_whole(text);
    if (!n) return std::nullopt;
    return *n;
  }
  return std::string(text);
}

ConversionSettings::ConversionSettings() {
  for (const Key& k : keys()) values_.emplace(std::string(k.name), k.default_value);
}

// The type check matters because set_all stores values without comparing types: a string stored
// under img_quality reads as 95. An unknown key has no default and gives an empty string.
SettingValue ConversionSettings::get(std::string_view key) const {
  auto def = default_of(key);
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end()) return def.value_or(std::string());
  if (def && def->index() != it->second.index()) return *def;
  return it->second;
}

// Asking for a key of another type gives an empty string, not a conversion; get_int and get_bool
// likewise give 0 and false.
std::string ConversionSettings::get_string(std::string_view key) const {
  auto v = get(key);
  if (auto* s = std::get_if<std::string>(&v)) return *s;
  return {};
}

long long ConversionSettings::get_int(std::string_view key) const {
  auto v = get(key);
  if (auto* n = std::get_if<long long>(&v)) return *n;
  return 0;
}

bool ConversionSettings::get_bool(std::string_view key) const {
  auto v = get(key);
  if (auto* b = std::get_if<bool>(&v)) return *b;
  return false;
}

void ConversionSettings::set_all(const std::map<std::string, SettingValue>& values) {
  // Held over the whole loop, so a snapshot sees all of the new values or none. The mutex is not
  // recursive, which is why set leaves the locking to this method.
  std::lock_guard lock(mutex_);
  for (const auto& [key, value] : values)
    if (default_of(key)) values_[key] = value;
}

void ConversionSettings::set(std::string_view key, const SettingValue& value) {
  set_all({{std::string(key), value}});
}

std::map<std::string, SettingValue> ConversionSettings::snapshot() const {
  std::lock_guard lock(mutex_);
  return {values_.begin(), values_.end()};
}

PageSize ConversionSettings::page_size() const {
  static const std::map<std::string, PageSize, std::less<>> sizes = {
      {"A4", {595.2756, 841.8898}},  {"Letter", {612, 792}},     {"Legal", {612, 1008}},
      {"A3", {841.68, 1190.88}},     {"A5", {419.76, 595.44}},
  };
  auto it = sizes.find(get_string("pagesize"));
  PageSize size = it != sizes.end() ? it->second : sizes.at("A4");
  // Works on a copy, so the static table stays upright. A4 becomes 841.8898 wide and 595.2756
  // high; "Auto" keeps the upright size, as "Portrait" does.
  if (get_string("page_orientation") == "Landscape") std::swap(size.width, size.height);
  return size;
}

double ConversionSettings::margins() const {
  // At 72 units to the inch: 1.5 inches make 108.
  static const std::map<std::string, double, std::less<>> margins = {
      {"None", 0}, {"Small (0.5 inch)", 36}, {"Normal (1 inch)", 72}, {"Large (1.5 inch)", 108},
  };
  auto it = margins.find(get_string("page_margins"));
  return it != margins.end() ? it->second : 72;  // "Custom" and anything else: one inch
}

double ConversionSettings::quality_dpi() const {
  static const std::map<std::string, double, std::less<>> dpi = {
      {"Low (72 DPI)", 72}, {"Medium (150 DPI)", 150}, {"High (300 DPI)", 300},
      {"Very High (600 DPI)", 600},
  };
  auto it = dpi.find(get_string("quality"));
  return it != dpi.end() ? it->second : 300;
}

std::optional<long long> ConversionSettings::timeout_seconds() const {
  const std::string value = get_string("timeout");
  // Empty means no limit. This text has to be caught here, since it lacks "minute" and would
  // otherwise end at the 300 seconds below.
  if (contains(value, "No timeout")) return std::nullopt;
  if (contains(to_lower(value), "minute")) {
    auto words = split_words(value);
    // "10 minutes" gives 10 * 60 = 600. A count too large for long long saturates instead of being
    // refused, so it does not drop to the five-minute fallback.
    if (!words.empty())
      if (auto n = parse_whole(words.front(), true)) return saturating_times(*n, 60);
  }
  return 300;
}

std::optional<std::int64_t> ConversionSettings::memory_limit_bytes() const {
  constexpr std::int64_t kFallback = 512LL * 1024 * 1024;
  const std::string value = get_string("memory_limit");
  if (contains(value, "No limit")) return std::nullopt;
  auto words = split_words(value);
  // Number and unit must be separate words; "512MB" in one piece gets the fallback.
  if (words.size() != 2) return kFallback;
  const auto number = parse_fraction(words[0]);
  // from_chars also reads "inf" and "nan" as numbers, and those get the fallback too.
  if (!number || !std::isfinite(*number)) return kFallback;
  if (*number < 0) return std::nullopt;  // a negative limit means none, as for the time limit
  const std::string unit = to_lower(words[1]);
  // Megabytes unless the unit says otherwise, so an unknown unit counts as MB. "1 GB" gives
  // 1073741824 bytes.
  double factor = 1024.0 * 1024;
  if (unit == "gb") factor = 1024.0 * 1024 * 1024;
  if (unit == "kb") factor = 1024;
  // The number is not negative here, so only the upper end needs a check. It uses >= because the
  // largest 64-bit integer has no exact double and rounds up to 2^63.
  const double bytes = *number * factor;
  // Beyond the 64-bit range the limit saturates; the cast would be undefined there.
  if (bytes >= 0x1p63) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(bytes);
}

}  // namespace talvorin
