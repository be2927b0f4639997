// Global hot keys: a passive key grab on the root window for each
// combination, repeated with CapsLock and NumLock on, since X matches the
// modifier state exactly.  A combination another client holds makes the
// server refuse with BadAccess; that refusal is the "hot key taken" result.
//
// Under a Wayland compositor the program is an XWayland client, and the
// compositor hands XWayland a key only while one of its X windows has the
// focus: the grabs succeed but act only then.  There the desktop portal's
// global shortcuts serve where a portal offers them (portal/), and these
// grabs only where none does.
#pragma once

#include "platform/Platform.h"
#include "platform/linux/MessagePort.h"
#include "platform/linux/x11/Connection.h"

#include <cstdint>
#include <vector>

namespace wendrel::plat::x11 {

class HotKeys {
public:
    HotKeys(Connection& x, lnx::MessagePort& port) : x_(x), port_(port) {}
    // The grabs are the only state another client could notice we left behind.
    ~HotKeys();
    HotKeys(const HotKeys&) = delete;
    HotKeys& operator=(const HotKeys&) = delete;

    // window: the one that gets kMsgHotKey with the id; false where the
    // combination is taken or the key unknown.
    bool Grab(Handle window, std::int32_t id, std::uint32_t modifiers, std::uint32_t key);
    bool Release(Handle window, std::int32_t id);
    void HandleKeyPress(const XKeyEvent& ev);

private:
    struct HotKey {
        Handle window;
        std::int32_t id;
        KeyCode code;
        unsigned modifiers;
    };
    unsigned NumLockMask();
    unsigned LockVariants(unsigned index);
    // Under a Wayland compositor says once, on standard error, how far the
    // hot keys reach there.
    void NoteWaylandSession();

    Connection& x_;
    lnx::MessagePort& port_;
    std::vector<HotKey> keys_;
    unsigned numLockMask_ = 0;  // 0 until first asked for
    bool waylandNoted_ = false;
};

}  // namespace wendrel::plat::x11
