// Shows the boxes that models and runs describe, as modal wx message boxes.
#pragma once

#include <wx/window.h>

#include "common/message_box.h"

namespace talvorin::ui {

// A box with an OK button.
void show_box(wxWindow* parent, const Box& box);
// A box with Yes and No; true on Yes.
bool ask_yes_no(wxWindow* parent, const Box& question);

}  // namespace talvorin::ui
