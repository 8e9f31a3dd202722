/*
 * Builds the wording of a run from counts, names and messages. The functions are pure: they hold
 * no state and decide nothing about the run, so a caller picks the text and passes it to the view.
 * Plain strings go to rows and the status bar, while a Box also carries a title and an icon.
 */
#include "batch/run_texts.h"

#include "converter/messages.h"

namespace talvorin::batch::texts {

using std::to_string;

// The index is printed as given, so the caller has to count from 1: converting(2, 5) reads
// "Converting... (2/5)".
std::string converting(std::size_t idx, std::size_t total) {
  return "Converting... (" + to_string(idx) + "/" + to_string(total) + ")";
}

std::string split_into(std::size_t pages) { return "✓ Split into " + to_string(pages) + " pages"; }

std::string combined_files(std::size_t count) { return "Combined " + to_string(count) + " files into one PDF"; }

std::string converting_files(std::size_t total) { return "Converting " + to_string(total) + " files..."; }

// Reports the limit that was set, not the time measured.
std::string timeout_failure(long long seconds) {
  return "Conversion timeout after " + to_string(seconds) + " seconds";
}

Box no_files_selected() {
  return {"No Files Selected",
          "Please select at least one file to convert.\n\nClick on files in the list to select/deselect them.",
          Icon::Warning};
}

Box output_folder_required() { return {"Output Folder Required", "Please select an output folder.", Icon::Warning}; }

Box invalid_folder() {
  return {"Invalid Folder", "Cannot create output folder. Please select a valid folder.", Icon::Error};
}

Box unsupported_format(const std::string& extension, const std::string& name) {
  // The text supplies its own dot, so the extension's is cut: ".xyz" becomes "xyz". The empty case
  // needs its own branch because substr(1) on an empty string throws std::out_of_range.
  const std::string without_dot = extension.empty() ? "" : extension.substr(1);
  return {"Unsupported File Format",
          "The file format '." + without_dot + "' is not supported.\n\nFile: " + name +
              "\n\nSupported formats: " + std::string(messages::kSupportedFormatsText),
          Icon::Information};
}

Box conversion_error(const std::string& name, const std::string& message) {
  return {"Conversion Error", "Error converting " + name + ":\n" + message, Icon::Error};
}

// A warning rather than an error, since the converted PDFs are still there.
Box combine_error(const std::string& message) {
  return {"Combine Error", "Error combining PDFs: " + message + "\n\nIndividual PDFs have been saved.", Icon::Warning};
}

Box conversion_combined(std::size_t converted) {
  return {"Conversion Complete",
          "Conversion completed!\n\nSuccessfully converted and combined " + to_string(converted) +
              " file(s) into one PDF.",
          Icon::Information};
}

Box conversion_complete(std::size_t converted, std::size_t total) {
  return {"Conversion Complete",
          "Conversion completed!\n\nSuccessfully converted: " + to_string(converted) + " out of " +
              to_string(total) + " file(s).",
          Icon::Information};
}

}  // namespace talvorin::batch::texts
