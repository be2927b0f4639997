// One shape for everything the loop waits on: the X connection, the sound
// server, the session bus, the child pipe, deadlines of parts (the tray
// tip).  A source gives its descriptors, the events it waits for and its next
// deadline, and is told when the wait ends; the loop names none of them.
//
// One step of the loop asks, in this order, and stops at the first that did
// something: every source's HandleOne, the posted messages, the quit, the
// layer's timers, every source's HandleDue; only then does it wait, once:
// PrepareToWait of each (any may call the wait off), PollFds and then
// Deadline of each, one poll(), OnWake of each.  The caller re-checks what it
// waits for after every step.
#pragma once

#include "platform/linux/Clock.h"

#include <poll.h>

#include <cstdint>

namespace wendrel::plat::lnx {

class EventSource {
public:
    virtual ~EventSource() = default;

    // Handles one event that has already arrived (an X event, a bus message)
    // inline; true when it did.  One at a time: what a handler sets must be
    // seen before anything else runs.
    virtual bool HandleOne() { return false; }
    // Work whose deadline has come; true when it did some.  A source reads
    // the clock itself, only when it has a deadline.
    virtual bool HandleDue() { return false; }
    // Sends what waits to go out.  False calls the wait off: something has
    // arrived that HandleOne will take.
    virtual bool PrepareToWait() { return true; }
    // Writes at most `room` descriptors to wait on; returns how many.
    virtual int PollFds(pollfd* /*fds*/, int /*room*/, std::uint64_t /*now*/) { return 0; }
    // When the loop must wake for this source at the latest (asked after
    // PollFds, in the same wait); kNoDeadline for never.
    virtual std::uint64_t Deadline(std::uint64_t /*now*/) { return kNoDeadline; }
    // The wait ended, by input, a deadline or a signal: what poll() saw of
    // the descriptors PollFds gave, in the same order (revents 0 for none).
    virtual void OnWake(const pollfd* /*fds*/, int /*count*/) {}
};

}  // namespace wendrel::plat::lnx
