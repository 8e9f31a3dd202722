/*
 * Picks how a setting is edited and supplies what its control offers. control_of goes by the type
 * of the key's default first and by the table of choices second, while match_choice searches the
 * list that choices_of returns. Several choice texts double as lookup keys in settings.cpp, as in
 * page_size and quality_dpi, so a text changed here alone would get the fallback there.
 */
#include "converter/setting_choices.h"

#include <map>
#include <variant>

#include "common/strings.h"
#include "converter/settings.h"

namespace talvorin {

namespace {

const std::map<std::string, std::vector<std::string>, std::less<>>& choice_table() {
  static const std::map<std::string, std::vector<std::string>, std::less<>> table = {
      {"output_type", {"PDF"}},
      {"multipage", {"As in original file", "One page per file", "Combine all pages"}},
      {"quality", {"Low (72 DPI)", "Medium (150 DPI)", "High (300 DPI)", "Very High (600 DPI)"}},
      {"pagesize", {"A4", "Letter", "Legal", "A3", "A5"}},
      {"timeout", {"1 minute", "3 minutes", "5 minutes", "10 minutes", "30 minutes", "No timeout"}},
      {"memory_limit", {"256 MB", "512 MB", "1 GB", "2 GB", "4 GB", "No limit"}},
      {"page_orientation", {"Portrait", "Landscape", "Auto"}},
      {"compression", {"None", "Low", "Standard", "High", "Maximum"}},
      {"page_margins", {"None", "Small (0.5 inch)", "Normal (1 inch)", "Large (1.5 inch)", "Custom"}},
  };
  return table;
}

}  // namespace

// A bool or whole-number default decides before the table is asked: overwrite gives CheckBox,
// img_quality Slider, quality Choice. subfolder_name ends as Text, and so does an unknown key.
SettingControl control_of(std::string_view key) {
  const auto def = ConversionSettings::default_of(key);
  if (def && std::holds_alternative<bool>(*def)) return SettingControl::CheckBox;
  if (def && std::holds_alternative<long long>(*def)) return SettingControl::Slider;
  return choice_table().count(key) ? SettingControl::Choice : SettingControl::Text;
}

const std::vector<std::string>& choices_of(std::string_view key) {
  // Static, because the function returns a reference that must outlive the call.
  static const std::vector<std::string> none;
  const auto it = choice_table().find(key);
  return it != choice_table().end() ? it->second : none;
}

// Returns the table's spelling, not the caller's: "a4" for pagesize gives "A4".
std::optional<std::string> match_choice(std::string_view key, std::string_view text) {
  const std::string wanted = to_lower(text);
  for (const std::string& choice : choices_of(key))
    if (to_lower(choice) == wanted) return choice;
  return std::nullopt;
}

const std::vector<std::string>& filename_pattern_suggestions() {
  static const std::vector<std::string> suggestions = {"{original_name}.pdf", "{original_name}_converted.pdf",
                                                       "{original_name}_{timestamp}.pdf", "Custom..."};
  return suggestions;
}

}  // namespace talvorin
