// What each setting's control offers: one table, read by the settings dialog to build
// its controls and by the settings file's import, which takes values as the controls do.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvorin {

// How a setting is edited. A choice box holds one of its choices; the slider a whole
// number from kMinImgQuality to kMaxImgQuality; a check box true or false; a text field
// (or the file-name pattern box) any text.
enum class SettingControl { Choice, Slider, CheckBox, Text };

inline constexpr long long kMinImgQuality = 50;
inline constexpr long long kMaxImgQuality = 100;

SettingControl control_of(std::string_view key);
// The choices of a choice box, in the order shown; empty for every other key.
const std::vector<std::string>& choices_of(std::string_view key);
// The choice of key's box that equals text without regard to letter case; empty when
// none does.
std::optional<std::string> match_choice(std::string_view key, std::string_view text);
// The suggestions of the file-name pattern box; any other text is a pattern too.
const std::vector<std::string>& filename_pattern_suggestions();

}  // namespace talvorin
