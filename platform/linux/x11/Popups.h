// Our own small popups: the menu, the message box and the tips (the hint
// window the layer shows, the tray icon's tip).  Each is an X window whose
// events reach the handler it was made with; the menu and the box run a
// modal loop of the backend's, which keeps dispatching every other message
// meanwhile.  Their text is the desktop's font where it can be had
// (DesktopText.h), and they are laid out by it.
#pragma once

#include "platform/Platform.h"
#include "platform/Scale.h"
#include "platform/linux/MessagePort.h"
#include "platform/linux/x11/Connection.h"
#include "platform/linux/x11/DesktopText.h"
#include "platform/linux/x11/PopupLayout.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace wendrel::plat::x11 {

class Popups {
public:
    // keys: a key press the menu's keyboard grab takes from the hot keys'
    // passive grabs, handed on so that they work in an open menu too.
    Popups(Connection& x, lnx::MessagePort& port, std::function<void(const XKeyEvent&)> keys)
        : x_(x), port_(port), keys_(std::move(keys)), text_(x) {}

    // Hands the event to the popup whose window it is; false for none.
    bool HandleEvent(XEvent& ev);

    // 0 at once while a menu is open, as Win32 refuses a second popup menu:
    // a host that asks for our menu again and again gets one, not one
    // modal loop nested in the last for each call.
    std::uint32_t TrackMenu(const std::vector<MenuEntry>& entries, Point at);
    int ShowMessageBox(const std::string& text, const std::string& caption, std::uint32_t flags);
    // The application's icon, which the message box carries for the task
    // bar; drawn when the first box opens.
    void SetApplicationIcon(const IconImage& icon) {
        appIcon_ = icon;
        appIconValue_.clear();
    }
    void ShowHint(Point at, const std::string& text);
    void HideHint();

    // A tooltip-style window with lines of text at `at`, kept inside
    // `within` (a monitor) and drawn at scale s; the lines must live as
    // long as the window.
    XWindow MakeTextPopup(Point at, const std::vector<std::string>& lines, const Rect& within, Scale s);
    Point TextPopupSize(const std::vector<std::string>& lines, Scale s);  // width, height at s
    // The window is going: its events go nowhere from now on.
    void Close(XWindow& w);

private:
    // The text a popup at scale s is drawn with, and how it is drawn.
    std::shared_ptr<PopupText> TextAt(Scale s) { return text_.For(s.quarters * 24); }
    static PopupScale ScaleOf(PopupText& text, Scale s) { return PopupScale::For(text.Metrics(), text.AtScale(), s); }
    TipLayout LayoutTextPopup(PopupText& text, const std::vector<std::string>& lines, Scale s);
    // An override-redirect window of ours, events routed to handler.
    XWindow MakeWindow(int x, int y, int width, int height, long events, std::function<void(XEvent&)> handler);

    Connection& x_;
    lnx::MessagePort& port_;
    std::function<void(const XKeyEvent&)> keys_;
    DesktopText text_;
    std::unordered_map<Window, std::function<void(XEvent&)>> handlers_;
    XWindow hint_;
    std::vector<std::string> hintLines_;
    bool menuOpen_ = false;
    IconImage appIcon_;
    std::vector<long> appIconValue_;  // as _NET_WM_ICON, once drawn
};

}  // namespace wendrel::plat::x11
