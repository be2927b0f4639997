// The tray menu's commands: About, Help and Exit.
#include <string>

#include "app/Identity.h"
#include "app/WendrelForm.h"

namespace wendrel {

using namespace ui;

void TWendrelForm::WendrelMenu(TObject*) {
    TPoint p;
    GetCursorPos(&p);  // a double-click carries no position
    TrayMenu->Popup(p.x, p.y);
}

void TWendrelForm::About1Click(TObject*) {
    if (About1->Tag == 1) return;  // one About box at a time
    Hide();
    About1->Tag = 1;
    const std::string text = std::string("Wendrel ") + Version + "\r" + kCopyrightLine + "\r\r" +
                             "Email: " + kContactAddress + "\r" + kWebAddress;
    MessageBoxA(Handle(), text.c_str(), "About", MB_ICONINFORMATION);
    About1->Tag = 0;
}

void TWendrelForm::Help1Click(TObject*) {
    Hide();
    // The help that is installed with the executable, whatever folder the
    // program was started from.
    const std::string file = HelpDocument();
    ShellExecuteA(Handle(), "open", file.c_str(), "", "", SW_SHOWNORMAL);
}

void TWendrelForm::Exit1Click(TObject*) {
    UnregisterHotKey(Application->Handle(), 0);
    UnregisterHotKey(Application->Handle(), 1);
    Close();
}

}  // namespace wendrel
