#include "app/app.h"
#include "converter/output_naming.h"

wxIMPLEMENT_APP_NO_MAIN(talvorin::app::App);

int main(int argc, char** argv) {
  wxDISABLE_DEBUG_SUPPORT();
  // Ctrl-C in the terminal or a kill end the app as closing its window does while
  // files convert: nothing it started outlives it.
  talvorin::end_process_on_signals();
  const int status = wxEntry(argc, argv);
  // A start refused because another instance runs ends quietly, with its own status.
  return talvorin::app::App::refused_start_status.value_or(status);
}
