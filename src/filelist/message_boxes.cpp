/*
 * Turns a batch::Box into one wxMessageBox call: its UTF-8 texts become wxStrings and its icon a
 * wx style flag. The two public functions differ in the buttons they pass to show.
 */
#include "filelist/message_boxes.h"

#include <wx/msgdlg.h>

namespace talvorin::filelist {

namespace {

long icon_style(batch::Icon icon) {
  switch (icon) {
    case batch::Icon::Information: return wxICON_INFORMATION;
    case batch::Icon::Warning: return wxICON_WARNING;
    case batch::Icon::Error: return wxICON_ERROR;
    case batch::Icon::Question: return wxICON_QUESTION;
  }
  // For a value that no case above names.
  return wxICON_INFORMATION;
}

int show(wxWindow* parent, const batch::Box& box, long buttons) {
  return wxMessageBox(wxString::FromUTF8(box.text), wxString::FromUTF8(box.title), buttons | icon_style(box.icon),
                      parent);
}

}  // namespace

void show_box(wxWindow* parent, const batch::Box& box) { show(parent, box, wxOK); }

bool ask_yes_no(wxWindow* parent, const batch::Box& question) { return show(parent, question, wxYES_NO) == wxYES; }

}  // namespace talvorin::filelist
