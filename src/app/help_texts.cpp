/*
 * Keeps the wording of the help pages and the About description as constants compiled into the
 * program, so showing them reads no file and cannot fail for a missing one. The page texts are
 * private to this file and leave it through kHelpPages, which pairs each with its title, while
 * kAboutDescription is exported directly. Nothing here is derived from the converter or its
 * settings, so a change there has to be carried over by hand. The texts contain UTF-8 symbols and
 * must be converted as UTF-8 for display.
 */
#include "app/help_texts.h"

namespace talvorin::app {

namespace {

// The line break right after the opening parenthesis belongs to a raw string, which is what gives
// the page its empty first line. A closing parenthesis directly followed by a double quote would
// end the text early, so avoid that pair when editing. The quoted names of the two Add buttons
// repeat the labels set in MainFrame's constructor and must change together with them.
constexpr const char* kGettingStarted = R"(
HOW TO USE TALVORIN

1. ADD FILES
   • Click "📄 Add Files" to add single files
   • Click "📁 Add Folder" to add all supported files of a folder
   • The files appear in the list below
   • You can also drag files from your file manager onto the list,
     or open them with TALVORIN from the file manager

2. SELECT FILES
   • Click a file in the list to select or deselect it
   • Selected files carry a check mark (✓)

3. CONFIGURE OUTPUT
   • Click the "📁" button to choose the output folder
   • Click "⚙ Settings" to open the conversion options:
     - PDF Quality (DPI)
     - Page Size
     - Filename Pattern
     - And more...

4. START CONVERSION
   • Click "▶ START CONVERSION"
   • The Status column shows the progress of each file
   • A message tells you when the conversion is complete
   • The "📂" button opens the output folder in your file manager

5. MANAGE FILES
   • "Save List" keeps the file list for later
   • "Load List" loads a saved list
   • "Clear List" removes all files from the list

TIPS:
   • Several files can be converted at once
   • The Status column shows the progress of the conversion
   • The settings adjust output quality and format
   • Settings last until the application closes; export them to keep them
)";

// Written out by hand, whereas the file list gets its formats from the converter's
// supported_formats; a format added there does not appear here until this text is edited too.
constexpr const char* kSupportedFormats = R"(
SUPPORTED FILE FORMATS

📄 DOCUMENTS:
   • PDF - Portable Document Format
   • DOCX - Microsoft Word (new format)
   • DOC - Microsoft Word (old format)
   • TXT - Plain Text
   • RTF - Rich Text Format
   • MD/MARKDOWN - Markdown Format

🌐 WEB FILES:
   • HTML - HyperText Markup Language
   • HTM - HTML variant
   • MHT - MHTML Archive

📊 SPREADSHEETS:
   • XLSX - Microsoft Excel (new format)
   • XLS - Microsoft Excel (old format)
   • CSV - Comma-Separated Values

🖼️ IMAGES:
   • JPG/JPEG - JPEG Image
   • PNG - Portable Network Graphics
   • BMP - Bitmap Image
   • TIFF/TIF - Tagged Image File
   • GIF - Graphics Interchange Format
   • HEIC - High Efficiency Image
   • SVG - Scalable Vector Graphics

💾 DATA FILES:
   • JSON - JavaScript Object Notation
   • XML - eXtensible Markup Language

NOTE: Some formats need optional components, such as the HTML renderer for
web pages, Word documents and spreadsheets, or the SVG renderer for SVG files.
When one is missing, TALVORIN names the package that provides it and offers
to install it.
)";

// The names in braces are ordinary characters here and are shown as typed. Passing this text
// through a formatter such as std::format would make it treat them as fields.
constexpr const char* kSettingsGuide = R"(
SETTINGS GUIDE

COMMON SETTINGS:
   • Output file type: Only PDF at present
   • Multipage: How documents with several pages are handled
   • Combined file: The name of the combined output file
   • PDF Quality: The resolution in DPI; higher means better quality and larger files
   • Page Size: A4, Letter, Legal, A3 or A5

ADVANCED SETTINGS:
   • Timeout: The longest time the conversion of one file may take
   • Memory limit: The most memory the conversion may use
   • Image Quality: Compression level, 50 to 100 %
   • Auto-rotate: Turn images by their EXIF data
   • Preserve formatting: Keep the document's own formatting
   • Include metadata: Write file metadata into the PDF

OUTPUT SETTINGS:
   • Filename pattern: How output files are named, with the variables
     {original_name}, {timestamp} and {date}
   • Overwrite: Replace existing files without asking
   • Create subfolder: Put converted files into a subfolder
   • Show notification: Show the completion message

PDF ENHANCEMENT:
   • Page Orientation: Portrait, Landscape, or Auto
   • Compression: None, Low, Standard, High, or Maximum
   • Page Margins: None, Small, Normal, Large, or Custom

SETTINGS MANAGEMENT:
   • Export: Save your settings to an .ini file
   • Import: Load settings from an .ini file
   • Reset: Restore the default settings

TIP: Export your preferred settings for reuse!
)";

}  // namespace

// The outer braces are for std::array and the inner ones for the array inside it. The count of 3
// is repeated in the header: a further page needs both raised, and a count larger than the entries
// given would compile and leave pages with null pointers.
const std::array<HelpPage, 3> kHelpPages = {{
    {"Getting Started", kGettingStarted},
    {"Supported Formats", kSupportedFormats},
    {"Settings Guide", kSettingsGuide},
}};

// The adjacent literals join into one string, so lines break just where a \n is written; leaving
// one out runs two lines together. The last line has none, so the text ends without an empty line.
const char* const kAboutDescription =
    "A powerful and user-friendly application for converting\n"
    "various file formats to PDF.\n"
    "\n"
    "Supports multiple formats including:\n"
    "• Documents (PDF, Word DOCX/DOC, Text, RTF, HTML, Markdown)\n"
    "• Images (JPEG, PNG, BMP, TIFF, GIF, HEIC, SVG)\n"
    "• Spreadsheets (Excel XLSX/XLS, CSV)\n"
    "• Data files (JSON, XML)\n"
    "\n"
    "Features:\n"
    "✓ Batch conversion\n"
    "✓ High-quality output\n"
    "✓ Customizable settings (page size, orientation, margins, compression)\n"
    "✓ Professional formatting preservation\n"
    "✓ Commercial-use friendly libraries";

}  // namespace talvorin::app
