// ConversionSettings: the nineteen conversion settings, guarded by one lock.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/geometry.h"

namespace talvorin {

using SettingValue = std::variant<std::string, long long, bool>;

class ConversionSettings {
 public:
  struct Key {
    std::string_view name;
    SettingValue default_value;
  };
  // The keys in their fixed order, with their defaults.
  static const std::vector<Key>& keys();
  static std::optional<SettingValue> default_of(std::string_view key);
  // Reads a value from text in the key's type: booleans as true/false, whole numbers
  // in decimal, everything else as written. Empty for an unknown key or bad text.
  static std::optional<SettingValue> parse(std::string_view key, std::string_view text);

  ConversionSettings();
  ConversionSettings(const ConversionSettings&) = delete;
  ConversionSettings& operator=(const ConversionSettings&) = delete;

  // A read falls back to the key's default when the record lacks it or holds
  // another type.
  std::string get_string(std::string_view key) const;
  long long get_int(std::string_view key) const;
  bool get_bool(std::string_view key) const;

  // Writes every given key at once; names outside the nineteen are ignored.
  void set_all(const std::map<std::string, SettingValue>& values);
  void set(std::string_view key, const SettingValue& value);
  std::map<std::string, SettingValue> snapshot() const;

  // The five read operations that turn display texts into numbers.
  PageSize page_size() const;
  double margins() const;
  double quality_dpi() const;
  std::optional<long long> timeout_seconds() const;
  std::optional<std::int64_t> memory_limit_bytes() const;

 private:
  SettingValue get(std::string_view key) const;

  mutable std::mutex mutex_;
  std::map<std::string, SettingValue, std::less<>> values_;
};

}  // namespace talvorin
