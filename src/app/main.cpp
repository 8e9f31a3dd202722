#include "app/app.h"

wxIMPLEMENT_APP(talvorin::app::App);
