#include "app/app.h"

wxIMPLEMENT_APP_NO_MAIN(talvorin::app::App);

int main(int argc, char** argv) {
  wxDISABLE_DEBUG_SUPPORT();
  const int status = wxEntry(argc, argv);
  // A start refused because another instance runs ends quietly, with its own status.
  return talvorin::app::App::refused_start_status.value_or(status);
}
