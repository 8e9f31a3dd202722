/*
 * Turns a Box into one modal wxMessageBox call: the UTF-8 texts are converted, the button flags
 * are joined with the icon's flag, and the public functions differ in buttons and in reading the
 * answer.
 */
#include "ui/message_boxes.h"

#include <wx/msgdlg.h>

namespace talvorin::ui {

namespace {

long icon_style(Icon icon) {
  switch (icon) {
    case Icon::Information: return wxICON_INFORMATION;
    case Icon::Warning: return wxICON_WARNING;
    case Icon::Error: return wxICON_ERROR;
    case Icon::Question: return wxICON_QUESTION;
  }
  // Reached only by a value outside the enumerators above.
  return wxICON_INFORMATION;
}

int show(wxWindow* parent, const Box& box, long buttons) {
  return wxMessageBox(wxString::FromUTF8(box.text), wxString::FromUTF8(box.title), buttons | icon_style(box.icon),
                      parent);
}

}  // namespace

void show_box(wxWindow* parent, const Box& box) { show(parent, box, wxOK); }

bool ask_yes_no(wxWindow* parent, const Box& question) { return show(parent, question, wxYES_NO) == wxYES; }

}  // namespace talvorin::ui
