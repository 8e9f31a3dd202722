/*
 * Turns a set of setting values into INI text and lays such text back over a set of values. Both
 * directions walk key_order() and pass unsafe_value first, so a refused output name is neither
 * written nor taken in. Import gathers every key as text, checks the lot, and only then converts
 * each one by the kind of control that control_of names. Failures come back as reports, with
 * exceptions from reading and writing the file caught on the way.
 */
#include "converter/settings_file.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>

#include "common/file_error.h"
#include "common/utf8.h"
#include "converter/ini_sections.h"
#include "converter/output_naming.h"
#include "converter/setting_choices.h"
#include "converter/small_files.h"

namespace talvorin {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kLineEnd = "\n";  // the platform's
// A settings file is a few hundred bytes; more means the wrong file was picked.
constexpr std::int64_t kLargestFile = 1 << 20;

// The value as the file writes it.
std::string text_of(const SettingValue& value) {
  // Import compares with "True" exactly, so this spelling must stay in step with import_into.
  if (const auto* b = std::get_if<bool>(&value)) return *b ? "True" : "False";
  if (const auto* n = std::get_if<long long>(&value)) return std::to_string(*n);
  return std::get<std::string>(value);
}

// values[key], or its default when values lacks it or holds it in another type.
SettingValue value_or_default(const SettingValues& values, std::string_view key) {
  // The key must be one of those in ConversionSettings::keys(): the default is dereferenced
  // without a test.
  const SettingValue def = *ConversionSettings::default_of(key);
  const auto it = values.find(std::string(key));
  return it != values.end() && it->second.index() == def.index() ? it->second : def;
}

// A whole decimal number with an optional sign, held to the slider's range as the
// slider holds it.
std::optional<long long> slider_value(std::string_view text) {
  const bool negative = text.starts_with('-');
  if (negative || text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  // Without leading zeros, the length alone tells whether a number exceeds three digits. For "000"
  // the search finds nothing, and min turns that into removing the whole text.
  text.remove_prefix(std::min(text.find_first_not_of('0'), text.size()));
  if (negative) return kMinImgQuality;
  if (text.size() > 3) return kMaxImgQuality;
  // At most three digits are left, so stoll cannot overflow. "+0085" gives 85, "7" gives 50,
  // "1234" has already given 100, and an empty rest counts as 0 and so gives 50.
  return std::clamp(text.empty() ? 0LL : std::stoll(std::string(text)), kMinImgQuality, kMaxImgQuality);
}

SettingsFileReport import_failed(const std::string& reason) {
  return {false, "Error", "Error importing settings: " + reason, reason};
}

// No [Settings] section, also when the file cannot be read at all.
SettingsFileReport not_a_settings_file(const std::string& reason) {
  // The box shows a fixed text and the cause goes only into reason, whereas import_failed puts it
  // in both.
  return {false, "Error", "Invalid settings file format.", reason};
}

}  // namespace

// This order differs from that of ConversionSettings::keys(), but the names must be the same. A
// key left out here would be neither written, checked nor imported.
const std::vector<std::string_view>& SettingsFile::key_order() {
  static const std::vector<std::string_view> order = {
      "output_type",      "multipage",           "combined_file",    "quality",          "pagesize",
      "timeout",          "memory_limit",        "img_quality",      "auto_rotate",      "preserve_formatting",
      "include_metadata", "filename_pattern",    "overwrite",        "create_subfolder", "subfolder_name",
      "show_notification", "page_orientation",   "compression",      "page_margins"};
  return order;
}

SettingValues SettingsFile::defaults() {
  SettingValues values;
  for (const auto& key : ConversionSettings::keys()) values.emplace(key.name, key.default_value);
  return values;
}

SettingValues SettingsFile::values_of(const ConversionSettings& settings) {
  const SettingValues held = settings.snapshot();  // one look under the record's lock
  SettingValues values;
  for (const auto& key : ConversionSettings::keys()) values.emplace(key.name, value_or_default(held, key.name));
  return values;
}

// Gives the first reason found in file order. Missing keys are judged by their defaults, and
// values that are not strings are passed over.
std::string SettingsFile::unsafe_value(const SettingValues& values) {
  for (std::string_view key : key_order()) {
    const SettingValue value = value_or_default(values, key);
    if (const auto* text = std::get_if<std::string>(&value))
      if (std::string why = unsafe_output_setting(key, *text); !why.empty()) return why;
  }
  return {};
}

std::string SettingsFile::text(const SettingValues& values) {
  if (std::string why = unsafe_value(values); !why.empty()) throw std::runtime_error(why);
  std::string out = "[" + std::string(kSection) + "]" + std::string(kLineEnd);
  for (std::string_view key : key_order()) {
    const std::string value = text_of(value_or_default(values, key));
    // Each value takes one line of the file, so a break inside it would cut it short and leave the
    // rest as a line of its own.
    if (value.find_first_of("\r\n") != std::string::npos)
      throw std::runtime_error(std::string(key) + " holds a line break, which a settings file cannot carry");
    if (!utf8::is_valid(value)) throw std::runtime_error(std::string(key) + " is not UTF-8 text");
    out.append(key).append(" = ").append(value).append(kLineEnd);
  }
  return out.append(kLineEnd);
}

SettingsFileReport SettingsFile::export_to(const std::string& path, const SettingValues& values) {
  try {
    // The text is built before the write begins, so a value that text() refuses leaves an existing
    // file untouched.
    write_file_replacing(path, text(values));
  } catch (const std::exception& e) {
    return {false, "Error", "Error exporting settings: " + std::string(e.what()), e.what()};
  }
  return {true, "Success", "Settings exported successfully!", ""};
}

SettingsFileReport SettingsFile::import_into(const std::string& path, SettingValues& values) {
  IniSections ini;
  try {
    const std::string text = read_small_file(path, kLargestFile);
    // The inner try keeps malformed INI apart from a file that cannot be read: the first is
    // reported with its reason in the box, the second as an invalid format.
    try {
      ini = read_ini_sections(text);
    } catch (const MalformedIni& e) {
      return import_failed(e.what());
    }
  } catch (const std::exception& e) {
    return not_a_settings_file(e.what());
  }
  const auto section = ini.find(kSection);
  if (section == ini.end()) return not_a_settings_file("no section [" + std::string(kSection) + "]");

  // Keys match without regard to letter case: the reader gives them in lower case.
  SettingValues read;
  for (std::string_view key : key_order()) {
    const auto it = section->second.find(key);
    // A default goes in as text, such as "95" or "False", so that it takes the same path as a
    // value from the file. A missing key thus resets its setting instead of leaving it alone.
    read.emplace(key, it != section->second.end() ? it->second : text_of(*ConversionSettings::default_of(key)));
  }
  // All of read is text, so for number and check box keys unsafe_value falls back to the typed
  // default and skips it; the text keys are checked as the file gives them.
  if (std::string why = unsafe_value(read); !why.empty()) return import_failed(why);

  for (std::string_view key : key_order()) {
    const std::string& value = std::get<std::string>(read.at(std::string(key)));
    // An existing value is kept and a missing one starts at its default, so target holds something
    // even when no choice matches. For pagesize, "a3" stores "A3", while "B5" leaves the value as
    // it was.
    SettingValue& target = values.try_emplace(std::string(key), *ConversionSettings::default_of(key)).first->second;
    switch (control_of(key)) {
      case SettingControl::Choice:
        if (auto choice = match_choice(key, value)) target = *choice;
        break;
      case SettingControl::Slider: {
        const auto number = slider_value(value);
        // Returns in the middle of the loop: the keys that come before img_quality in the file's
        // order, such as quality and timeout, have already been laid over values and stay so.
        if (!number) return import_failed(std::string(key) + " is not a whole number: '" + value + "'");
        target = *number;
        break;
      }
      // Any other text clears the box, "true" and "1" included.
      case SettingControl::CheckBox: target = value == "True"; break;
      case SettingControl::Text: target = value; break;
    }
  }
  return {true, "Success", "Settings imported successfully!", ""};
}

}  // namespace talvorin
