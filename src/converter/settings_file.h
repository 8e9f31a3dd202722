// The settings file: INI text with the one section [Settings] and the nineteen keys,
// written by Export and read back by Import, in the settings dialog and on the
// command line. Both work on a set of values (the dialog's controls, the command
// line's settings), never on the engine's record itself.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "converter/settings.h"

namespace talvorin {

using SettingValues = std::map<std::string, SettingValue>;

// What an export or import came to, as the message box that tells of it.
struct SettingsFileReport {
  bool ok = true;
  std::string title;   // "Success" or "Error"
  std::string text;    // the box's text
  std::string reason;  // why it failed, for the command line; empty when it did not
};

class SettingsFile {
 public:
  static constexpr const char* kSection = "Settings";

  // The keys in the order the file lists them.
  static const std::vector<std::string_view>& key_order();
  // Every key with its default.
  static SettingValues defaults();
  // The record's values, a key it lacks (or holds in another type) with its default.
  static SettingValues values_of(const ConversionSettings& settings);
  // Why values cannot be stored or shared: an output name that would lead out of the
  // output folder. Empty when they can.
  static std::string unsafe_value(const SettingValues& values);

  // The file's text for values, each key missing from values with its default. Throws
  // std::runtime_error for a value that a settings file cannot carry or may not share.
  static std::string text(const SettingValues& values);
  // Writes the file at path, replacing an existing one in one step.
  static SettingsFileReport export_to(const std::string& path, const SettingValues& values);

  // Reads the file at path and lays it over values, key by key in the file's order, as
  // the dialog's controls take values: a choice box takes the choice equal to the value
  // without regard to letter case and keeps its value when none is; the slider takes a
  // whole number, held to its range, and stops the import at a value that is not one;
  // a check box is set by "True" alone; a text takes the value as it is. A key the
  // section lacks counts as its default. A file that is malformed, or names an output
  // that would lead out of the output folder, changes nothing.
  static SettingsFileReport import_into(const std::string& path, SettingValues& values);
};

// The texts of the Reset to default button.
namespace settings_reset {
inline constexpr const char* kQuestionTitle = "Reset Settings";
inline constexpr const char* kQuestion = "Are you sure you want to reset all settings to default?";
inline constexpr const char* kDoneTitle = "Reset Complete";
inline constexpr const char* kDone = "Settings reset to default values.";
}  // namespace settings_reset

}  // namespace talvorin
