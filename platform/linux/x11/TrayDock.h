// Docking the icon in the tray: who owns the tray, asking that owner to
// embed a fresh icon window of ours (XEmbed), what a message on the root or
// from the owner says (a new owner, the owner gone), and what becomes of
// the window when its host goes.  Each docking starts again with a fresh
// window: after a tray host restart the old one may be gone with the old
// host, or left at the root by its save-set.
//
// What docking asks of the X server goes through DockServer, so that the
// rules can be tried against a fake with no server.
#pragma once

#include "platform/linux/x11/IconSlot.h"
#include "platform/linux/x11/TrayOwner.h"

#include <X11/Xlib.h>

#include <cstdint>

namespace wendrel::plat::x11 {

class DockServer {
public:
    // The owner of the tray selection, 0 for none.
    virtual Window SelectionOwner() = 0;
    // Who that owner is (TrayOwner.h).
    virtual TrayOwnerKind OwnerKind(Window owner) = 0;
    // Whether the owner's tray runs down the screen (most run across it,
    // and many never say).
    virtual bool IsVerticalTray(Window owner) = 0;
    // From now on the owner's destruction reaches us.
    virtual void FollowOwner(Window owner) = 0;
    // An unmapped icon window for the tray that `owner` owns, that asks to
    // be mapped once embedded, asking for `hints` (trays size an icon from
    // its size hints; without them some give it 1 pixel); 0 where none
    // could be made.  It is made in the 32-bit visual that owner offers its
    // icons, where it offers one: a window cannot change its visual once
    // made, and the offer is read when docking, from the owner docked with.
    virtual Window MakeIconWindow(Window owner, const SlotHints& hints) = 0;
    virtual void AskSlot(Window icon, const SlotHints& hints) = 0;
    // The system-tray request to embed `icon`, sent to the owner at once.
    virtual void RequestDock(Window owner, Window icon) = 0;
    virtual void HideIconWindow(Window icon) = 0;
    // Destroyed at once: the host drops an icon whose window is destroyed.
    virtual void DestroyIconWindow(Window icon) = 0;

protected:
    ~DockServer() = default;
};

class TrayDock {
public:
    // What the owner's messages are told by: the root, the MANAGER message
    // and our screen's tray selection.
    struct Names {
        Window root = 0;
        Atom manager = 0;
        Atom traySelection = 0;
    };
    TrayDock(DockServer& server, Names names) : server_(server), names_(names) {}
    ~TrayDock() { Undock(); }
    TrayDock(const TrayDock&) = delete;
    TrayDock& operator=(const TrayDock&) = delete;

    // Docks a fresh icon window with `owner` (the old one goes first);
    // false for no owner.
    bool Dock(Window owner, const SlotHints& hints);
    void Undock();

    Window IconWindow() const { return icon_; }
    // The tray's owner as last told: docked with, or announced since.
    Window Manager() const { return manager_; }

    // The icon window's host went and the server handed the window back
    // to the root: it must never show there.
    void OnIconReparented(Window parent);
    // The icon window is gone (destroyed with its host, or by a client).
    void OnIconDestroyed() { icon_ = 0; }

    // What a message on the root or from the tray's owner says.
    enum class ManagerNews : std::uint8_t { Nothing, NewOwner, OwnerGone };
    ManagerNews OnManagerEvent(const XEvent& ev);

private:
    DockServer& server_;
    const Names names_;
    Window manager_ = 0;
    Window icon_ = 0;  // ours, destroyed with us
};

}  // namespace wendrel::plat::x11
