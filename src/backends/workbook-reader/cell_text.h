// Cell values as a spreadsheet shows them: numbers in their general form, and
// dates and times in ISO form when the cell's number format shows a date or a time.
#pragma once

#include <string>
#include <string_view>

namespace talvorin::backends::workbook {

// What a number format shows of a number.
struct NumberFormat {
  enum class Shows { Number, Date, Time, DateTime };
  Shows shows = Shows::Number;
  bool elapsed_hours = false;  // "[h]:mm": hours past 24 count on
};

// A built-in format by its id: 14 to 17 dates, 18 to 21 and 45 to 47 times, 22 both.
NumberFormat builtin_format(unsigned id);
// A format by its code: "yyyy-mm-dd" a date, "hh:mm:ss" a time, "0.00" or "General"
// a number. Quoted text, escaped characters and [colour] or [$-locale] parts are
// no date tokens.
NumberFormat format_of_code(std::string_view code);

enum class DateSystem { Since1900, Since1904 };

// The value as the format shows it: "YYYY-MM-DD", "HH:MM:SS" or "YYYY-MM-DD HH:MM:SS"
// to the nearest second, or else the number as number_text writes it (also for a
// date outside the years the date system can show).
std::string value_text(double value, NumberFormat format, DateSystem system);

// 1.5, 421878, -0.25, 1.23456789012346E+19: at most 15 significant digits, no
// trailing zeros, no ".0" on whole numbers.
std::string number_text(double value);

// "TRUE" or "FALSE".
inline std::string boolean_text(bool value) { return value ? "TRUE" : "FALSE"; }

}  // namespace talvorin::backends::workbook
