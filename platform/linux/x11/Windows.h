// Our windows: the hidden application window and utility windows exist only
// as records (nothing of them is ever on screen); the form is an X window,
// override-redirect so that it is frameless, on top and in no taskbar or
// pager without a window manager's help, shaped with XShape and given its
// opacity through _NET_WM_WINDOW_OPACITY for a compositing manager.  Pixels
// go from the window layer's buffer to X through XPutImage; an area X loses
// (Expose) is asked of the layer again with kMsgPaint, so no second copy of
// the window's pixels is kept here.
#pragma once

#include "platform/Platform.h"
#include "platform/linux/MessagePort.h"
#include "platform/linux/x11/Connection.h"
#include "platform/linux/x11/Pointer.h"

#include <memory>
#include <string>
#include <unordered_map>

namespace wendrel::plat::x11 {

class NativeWindows {
public:
    NativeWindows(Connection& x, Pointer& pointer, lnx::MessagePort& port) : x_(x), pointer_(pointer), port_(port) {}

    Handle Create(WindowKind kind, const std::string& title, Rect bounds, const FormStyle& style, Handle owner);
    // Forgets the window here; the caller tells the loop.
    void Destroy(Handle window);
    bool Exists(Handle window) const { return windows_.count(window) != 0; }
    void Show(Handle window, ShowCommand command);
    bool IsVisible(Handle window) const;
    void SetBounds(Handle window, Rect bounds);
    void SetTitle(Handle window, const std::string& title);
    bool SetShape(Handle window, const Shape* shape, bool redraw);
    void Present(Handle window, const PixelView& surface, Rect changed);
    void SetFocus(Handle window);
    Handle Foreground() const { return active_; }
    bool MakeForeground(Handle window);
    // Only a shown window can take the wheel; hiding or destroying it ends that.
    void CaptureWheel(Handle window);
    Handle WheelCapture() const { return wheelCapture_; }

    // Our window that an X window is, 0 for none.
    Handle FindByXWindow(Window w) const;
    void HandleEvent(Handle window, XEvent& ev);

private:
    struct Record {
        WindowKind kind = WindowKind::Utility;
        std::string title;
        Rect bounds;
        bool visible = false;
        FormStyle style;
        Handle owner = 0;
        XWindow xwin;  // only the form has one on X
    };
    Record* Find(Handle h);
    const Record* Find(Handle h) const;
    void Realize(Record& w);
    void Activate(Handle h);

    Connection& x_;
    Pointer& pointer_;
    lnx::MessagePort& port_;
    std::unordered_map<Handle, std::unique_ptr<Record>> windows_;
    Handle nextHandle_ = 0x100;
    Handle active_ = 0;
    Handle focus_ = 0;
    // The window that wheel turns over the tray icon reach, until it is
    // hidden or destroyed; 0 for none.
    Handle wheelCapture_ = 0;
};

}  // namespace wendrel::plat::x11
