#include "backends/workbook-reader/cell_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace talvorin::backends::workbook {

namespace {

using Shows = NumberFormat::Shows;

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Days since 1970-01-01 as a civil date (H. Hinnant's algorithm).
void civil_from_days(std::int64_t z, int& y, unsigned& m, unsigned& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<int>(yoe + era * 400) + (m <= 2);
}

constexpr std::int64_t kDaysTo1899_12_30 = -25569;  // from 1970-01-01
constexpr std::int64_t kDaysTo1904_01_01 = -24107;
constexpr std::int64_t kLastSerial1900 = 2958465;  // 9999-12-31

}  // namespace

NumberFormat builtin_format(unsigned id) {
  if (id >= 14 && id <= 17) return {Shows::Date, false};
  if ((id >= 18 && id <= 21) || id == 45 || id == 47) return {Shows::Time, false};
  if (id == 46) return {Shows::Time, true};
  if (id == 22) return {Shows::DateTime, false};
  return {};
}

NumberFormat format_of_code(std::string_view code) {
  // The first section is the one for positive numbers and zero.
  bool date = false, time = false, month_or_minute = false, elapsed = false;
  std::string plain;
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (c == ';') break;
    if (c == '"') {
      const std::size_t close = code.find('"', i + 1);
      if (close == std::string_view::npos) break;
      i = close;
    } else if (c == '\\' || c == '_' || c == '*') {
      ++i;  // the next character is shown as it is, or is padding
    } else if (c == '[') {
      const std::size_t close = code.find(']', i + 1);
      if (close == std::string_view::npos) break;
      const std::string_view inside = code.substr(i + 1, close - i - 1);
      if (!inside.empty() && inside.find_first_not_of("hHmMsS") == std::string_view::npos) {
        time = true;
        elapsed = elapsed || lower(inside[0]) == 'h';
      }
      i = close;
    } else {
      plain += lower(c);
    }
  }
  if (plain.find("general") != std::string::npos) return {};
  for (std::size_t i = 0; i < plain.size(); ++i) {
    switch (plain[i]) {
      case 'y':
      case 'd':
        date = true;
        break;
      case 'h':
      case 's':
        time = true;
        break;
      case 'm':
        month_or_minute = true;
        break;
      case 'a':
        if (plain.compare(i, 5, "am/pm") == 0 || plain.compare(i, 3, "a/p") == 0) time = true;
        break;
      default:
        break;
    }
  }
  if (month_or_minute && !time) date = true;  // "mmm" alone is a month, "mm" beside hours a minute
  if (date && time) return {Shows::DateTime, elapsed};
  if (date) return {Shows::Date, false};
  if (time) return {Shows::Time, elapsed};
  return {};
}

std::string number_text(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  if (value == 0) return "0";  // also -0
  char buffer[64];
  if (value == std::trunc(value) && std::fabs(value) < 1e15) {
    std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(value));
    return buffer;
  }
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15).ptr;
  std::string text(buffer, end);
  // "1e+20" -> "1E+20", "1.5e-07" -> "1.5E-07", as spreadsheets write exponents.
  if (const std::size_t e = text.find('e'); e != std::string::npos) text[e] = 'E';
  return text;
}

std::string value_text(double value, NumberFormat format, DateSystem system) {
  if (format.shows == Shows::Number || !std::isfinite(value) || value < 0) return number_text(value);
  const bool since_1900 = system == DateSystem::Since1900;
  if (value > (since_1900 ? kLastSerial1900 : kLastSerial1900 - 1462)) return number_text(value);

  auto seconds = static_cast<std::int64_t>(std::llround(value * 86400.0));
  std::int64_t day = seconds / 86400;
  seconds %= 86400;

  char date[32] = "";
  if (since_1900 && day == 60) {
    std::snprintf(date, sizeof date, "1900-02-29");  // the day the 1900 system counts, though it never was
  } else {
    // Serial 1 is 1900-01-01; counting from 1899-12-30 is right from March 1900 on.
    const std::int64_t days = since_1900 ? kDaysTo1899_12_30 + day + (day < 60 ? 1 : 0) : kDaysTo1904_01_01 + day;
    int y;
    unsigned m, d;
    civil_from_days(days, y, m, d);
    std::snprintf(date, sizeof date, "%04d-%02u-%02u", y, m, d);
  }

  const std::int64_t hours = format.elapsed_hours ? day * 24 + seconds / 3600 : seconds / 3600;
  char time[48];
  std::snprintf(time, sizeof time, "%02lld:%02lld:%02lld", static_cast<long long>(hours),
                static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));

  switch (format.shows) {
    case Shows::Date:
      return date;
    case Shows::Time:
      return time;
    default:
      return std::string(date) + " " + time;
  }
}

}  // namespace talvorin::backends::workbook
