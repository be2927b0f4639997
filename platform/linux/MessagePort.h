// How the backend's parts reach the window layer: messages posted to its
// queue or sent straight to its dispatcher, and the modal loop that menus
// and message boxes run.  The event loop is the one port; parts know only
// this interface, never the loop.
#pragma once

#include "platform/Platform.h"

#include <cstdint>
#include <functional>

namespace wendrel::plat::lnx {

class MessagePort {
public:
    // Queued for the loop to hand out, stamped with the time and the pointer.
    virtual void Post(Handle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) = 0;
    // The same with a point of the caller's own (a status-notifier host's).
    virtual void PostAt(Handle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam,
                        Point at) = 0;
    // Posted unless one like it already waits: one message stands for any
    // number of the changes it tells of (a paint, a volume change).
    virtual void PostOnce(Handle window, std::uint32_t message) = 0;
    // Straight to the dispatcher, as Win32 sends activation.
    virtual void Send(Handle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) = 0;
    // Dispatches every message until done() holds or the program quits;
    // done() is asked again after each event, whatever its source.
    virtual void RunModal(const std::function<bool()>& done) = 0;

protected:
    ~MessagePort() = default;
};

}  // namespace wendrel::plat::lnx
