// Global hot keys: a passive key grab on the root window for each
// combination, repeated with CapsLock and NumLock on, since X matches the
// modifier state exactly.  A combination another client holds makes the
// server refuse with BadAccess; that refusal is the "hot key taken" result.
//
// Under a Wayland compositor the program is an XWayland client, and the
// compositor hands XWayland a key only while one of its X windows has the
// focus: the grabs succeed but act only then.  A hot key that reaches every
// window there needs the desktop portal's global shortcuts, which would live
// behind these same two calls.
#include "platform/linux/HotKeys.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/XErrors.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace wendrel::plat::x11 {

namespace {

KeySym KeySymFor(std::uint32_t vk) {
    switch (vk) {
    case kVkAdd: return XK_KP_Add;
    case kVkSubtract: return XK_KP_Subtract;
    default: break;
    }
    if (vk >= '0' && vk <= '9') return XK_0 + (vk - '0');
    if (vk >= 'A' && vk <= 'Z') return XK_a + (vk - 'A');
    return NoSymbol;
}

unsigned ModifiersFor(std::uint32_t mods) {
    unsigned m = 0;
    if (mods & 0x1) m |= Mod1Mask;     // Alt
    if (mods & 0x2) m |= ControlMask;  // Control
    if (mods & 0x4) m |= ShiftMask;    // Shift
    if (mods & 0x8) m |= Mod4Mask;     // the Windows key
    return m;
}

}  // namespace

bool IsWaylandSession(const char* waylandDisplay, const char* sessionType) {
    return (waylandDisplay && *waylandDisplay) || (sessionType && std::strcmp(sessionType, "wayland") == 0);
}

void LinuxPlatform::NoteWaylandSession() {
    if (waylandNoted_) return;
    waylandNoted_ = true;
    if (IsWaylandSession(std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_SESSION_TYPE")))
        std::fputs(
            "wendrel: a Wayland session: Alt + keypad plus and minus act only while an X window has the "
            "keyboard focus\n",
            stderr);
}

// Which modifier NumLock is, asked of the server when the first hot key is
// grabbed rather than at start-up: the icon docks sooner without these
// round trips in front of it.
unsigned LinuxPlatform::NumLockMask() {
    if (numLockMask_) return numLockMask_;
    Display* d = dpy_.get();
    XModifierKeymap* mods = XGetModifierMapping(d);
    const KeyCode numLock = XKeysymToKeycode(d, XK_Num_Lock);
    for (int m = 0; m < 8 && mods; ++m)
        for (int k = 0; k < mods->max_keypermod; ++k)
            if (numLock && mods->modifiermap[m * mods->max_keypermod + k] == numLock) numLockMask_ = 1u << m;
    if (mods) XFreeModifiermap(mods);
    if (!numLockMask_) numLockMask_ = Mod2Mask;
    return numLockMask_;
}

unsigned LinuxPlatform::LockVariants(unsigned index) {
    const unsigned numLock = NumLockMask();
    const unsigned variants[4] = {0, LockMask, numLock, LockMask | numLock};
    return variants[index & 3];
}

bool LinuxPlatform::GrabHotKey(Handle window, std::int32_t id, std::uint32_t modifiers, std::uint32_t key) {
    Display* d = dpy_.get();
    const KeySym sym = KeySymFor(key);
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(d, sym);
    if (!code || !Find(window)) return false;
    NoteWaylandSession();
    ReleaseHotKey(window, id);
    const unsigned mods = ModifiersFor(modifiers);
    const ErrorTrap trap(d);
    for (unsigned v = 0; v < 4; ++v)
        XGrabKey(d, code, mods | LockVariants(v), root_, False, GrabModeAsync, GrabModeAsync);
    if (trap.Failed()) {
        // Taken by someone else: give back the variants we did get.
        for (unsigned v = 0; v < 4; ++v) XUngrabKey(d, code, mods | LockVariants(v), root_);
        XSync(d, False);
        return false;
    }
    hotKeys_.push_back(HotKey{window, id, code, mods});
    return true;
}

bool LinuxPlatform::ReleaseHotKey(Handle window, std::int32_t id) {
    const auto it = std::find_if(hotKeys_.begin(), hotKeys_.end(),
                                 [&](const HotKey& k) { return k.window == window && k.id == id; });
    if (it == hotKeys_.end()) return false;
    for (unsigned v = 0; v < 4; ++v) XUngrabKey(dpy_.get(), it->code, it->modifiers | LockVariants(v), root_);
    XFlush(dpy_.get());
    hotKeys_.erase(it);
    return true;
}

void LinuxPlatform::HandleKeyPress(const XKeyEvent& ev) {
    const unsigned state = ev.state & ~(LockMask | NumLockMask()) & (ShiftMask | ControlMask | Mod1Mask | Mod4Mask);
    for (const auto& k : hotKeys_)
        if (k.code == ev.keycode && k.modifiers == state)
            PostMsg(k.window, kMsgHotKey, static_cast<std::uintptr_t>(k.id), 0);
}

}  // namespace wendrel::plat::x11
