// Global hot keys (see HotKeys.h).
#include "platform/linux/x11/HotKeys.h"

#include "platform/linux/Session.h"
#include "platform/linux/x11/XErrors.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace wendrel::plat::x11 {

namespace {

// Letters map to the lower-case keysyms, so 'C' gives XK_a + 2, which is XK_c. NoSymbol for any
// other key makes Grab refuse it.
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

void HotKeys::NoteWaylandSession() {
    // Set before the session is looked at, so the environment is read once whatever the answer.
    if (waylandNoted_) return;
    waylandNoted_ = true;
    if (lnx::IsWaylandSession(std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_SESSION_TYPE")))
        std::fputs(
            "wendrel: a Wayland session: Alt + keypad plus and minus act only while an X window has the "
            "keyboard focus\n",
            stderr);
}

// Which modifier NumLock is, asked of the server when the first hot key is
// grabbed rather than at start-up: the icon docks sooner without these
// round trips in front of it.
unsigned HotKeys::NumLockMask() {
    // Zero means not asked yet, so the search must end with a nonzero mask; hence the Mod2Mask
    // fallback below.
    if (numLockMask_) return numLockMask_;
    Display* d = x_.display();
    XModifierKeymap* mods = XGetModifierMapping(d);
    const KeyCode numLock = XKeysymToKeycode(d, XK_Num_Lock);
    // Row m of the map holds the key codes of modifier bit 1 << m: NumLock found in row 4 gives
    // 0x10, Mod2Mask. Unused entries are 0, so without the test of numLock a keyboard lacking that
    // key would match them.
    for (int m = 0; m < 8 && mods; ++m)
        for (int k = 0; k < mods->max_keypermod; ++k)
            if (numLock && mods->modifiermap[m * mods->max_keypermod + k] == numLock) numLockMask_ = 1u << m;
    if (mods) XFreeModifiermap(mods);
    if (!numLockMask_) numLockMask_ = Mod2Mask;
    return numLockMask_;
}

// Grabbing and ungrabbing both walk indexes 0 to 3 here, so that each variant grabbed is also
// given back.
unsigned HotKeys::LockVariants(unsigned index) {
    const unsigned numLock = NumLockMask();
    const unsigned variants[4] = {0, LockMask, numLock, LockMask | numLock};
    return variants[index & 3];
}

HotKeys::~HotKeys() {
    for (const auto& k : keys_)
        for (unsigned v = 0; v < 4; ++v) XUngrabKey(x_.display(), k.code, k.modifiers | LockVariants(v), x_.root());
    // Xlib only queues the ungrabs; the flush sends them.
    if (!keys_.empty()) XFlush(x_.display());
}

bool HotKeys::Grab(Handle window, std::int32_t id, std::uint32_t modifiers, std::uint32_t key) {
    Display* d = x_.display();
    const KeySym sym = KeySymFor(key);
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(d, sym);
    if (!code) return false;
    NoteWaylandSession();
    // A second grab for the same window and id replaces the first. The old one goes before the new
    // one is tried, so a refusal leaves that id with no hot key.
    Release(window, id);
    const unsigned mods = ModifiersFor(modifiers);
    // XGrabKey returns no verdict; a refusal comes later as an X error, so the trap must stand
    // before the first request.
    const ErrorTrap trap(d);
    for (unsigned v = 0; v < 4; ++v)
        XGrabKey(d, code, mods | LockVariants(v), x_.root(), False, GrabModeAsync, GrabModeAsync);
    if (trap.Failed()) {
        // Taken by someone else: give back the variants we did get.
        for (unsigned v = 0; v < 4; ++v) XUngrabKey(d, code, mods | LockVariants(v), x_.root());
        // Has the server process the ungrabs while the trap is still in place.
        XSync(d, False);
        return false;
    }
    keys_.push_back(HotKey{window, id, code, mods});
    return true;
}

bool HotKeys::Release(Handle window, std::int32_t id) {
    const auto it =
        std::find_if(keys_.begin(), keys_.end(), [&](const HotKey& k) { return k.window == window && k.id == id; });
    if (it == keys_.end()) return false;
    for (unsigned v = 0; v < 4; ++v) XUngrabKey(x_.display(), it->code, it->modifiers | LockVariants(v), x_.root());
    XFlush(x_.display());
    keys_.erase(it);
    return true;
}

void HotKeys::HandleKeyPress(const XKeyEvent& ev) {
    // Drops the lock bits and the pointer-button bits, leaving what ModifiersFor can produce:
    // Control + Alt with NumLock on Mod2 arrives as 0x1C and is compared as 0x0C.
    const unsigned state = ev.state & ~(LockMask | NumLockMask()) & (ShiftMask | ControlMask | Mod1Mask | Mod4Mask);
    for (const auto& k : keys_)
        if (k.code == ev.keycode && k.modifiers == state)
            port_.Post(k.window, kMsgHotKey, static_cast<std::uintptr_t>(k.id), 0);
}

}  // namespace wendrel::plat::x11
