// Shows the boxes that models and runs describe, as modal wx message boxes.
#pragma once

#include <wx/window.h>

#include "batch/run_view.h"

namespace talvorin::filelist {

// A box with an OK button.
void show_box(wxWindow* parent, const batch::Box& box);
// A box with Yes and No; true on Yes.
bool ask_yes_no(wxWindow* parent, const batch::Box& question);

}  // namespace talvorin::filelist
