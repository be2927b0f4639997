// The sound server's connection and the session bus as sources of the loop.
// Each part keeps its own contract; these say how the loop meets it.
#pragma once

#include "platform/linux/EventSource.h"
#include "platform/linux/portal/PortalHotKeys.h"
#include "platform/linux/pulse/MasterVolume.h"
#include "platform/linux/sni/StatusItem.h"

#include <algorithm>
#include <functional>

namespace wendrel::plat::lnx {

// The sound server: what its answers asked for goes out before the loop
// sleeps.  The answers to our own newest write may wait for the loop's next
// wake-up for something else, up to pulse::MasterVolume::kAnswerWaitMs after the
// write: the socket is then polled for errors only, and read at whatever
// wakes the loop.  poll still tells of a connection that breaks meanwhile.
// While a connection attempt is under way the loop also wakes for its
// deadline, when the next server is tried; idle or connected, it has none.
class SoundSource final : public EventSource {
public:
    explicit SoundSource(pulse::MasterVolume& volume) : volume_(volume) {}

    bool HandleDue() override { return volume_.HandleDue(); }

    bool PrepareToWait() override {
        volume_.Flush();
        return true;
    }
    int PollFds(pollfd* fds, int room, std::uint64_t now) override {
        readLater_ = 0;
        deadline_ = kNoDeadline;
        const int fd = volume_.PollFd();
        if (fd < 0 || room < 1) return 0;
        if (const int wait = volume_.AnswerWaitMs(now); wait > 0) {
            readLater_ = POLLIN;
            deadline_ = now + static_cast<std::uint64_t>(wait);
        }
        fds[0] = {fd, static_cast<short>(volume_.PollEvents() & ~readLater_), 0};
        return 1;
    }
    std::uint64_t Deadline(std::uint64_t) override { return std::min(deadline_, volume_.Deadline()); }
    void OnWake(const pollfd* fds, int count) override {
        const short seen = static_cast<short>((count > 0 ? fds[0].revents : 0) | readLater_);
        if (seen) volume_.OnPoll(seen);
    }

private:
    pulse::MasterVolume& volume_;
    short readLater_ = 0;
    std::uint64_t deadline_ = kNoDeadline;
};

// The session bus, once the tray icon's choice has joined it: its
// messages are dispatched one at a time like X events, and libdbus's own
// deadlines count only while a call of ours waits for its answer.
class BusSource final : public EventSource {
public:
    explicit BusSource(std::function<sni::StatusItem*()> item) : item_(std::move(item)) {}

    bool HandleOne() override {
        sni::StatusItem* item = item_();
        return item && item->DispatchOne();
    }
    int PollFds(pollfd* fds, int room, std::uint64_t) override {
        sni::StatusItem* item = item_();
        if (!item || room < sni::StatusItem::kMaxFds) return 0;
        return item->PollFds(fds);
    }
    std::uint64_t Deadline(std::uint64_t) override {
        sni::StatusItem* item = item_();
        return item ? item->Deadline() : kNoDeadline;
    }
    void OnWake(const pollfd* fds, int count) override {
        if (sni::StatusItem* item = item_()) item->OnPoll(fds, count);
    }

private:
    std::function<sni::StatusItem*()> item_;
};

// The hot keys' own bus connection, in a Wayland session once the first is
// grabbed: dispatched one message at a time like the item's, and awake for
// the answers it waits for and a held key's repeats.
class PortalSource final : public EventSource {
public:
    explicit PortalSource(portal::PortalHotKeys& keys) : keys_(keys) {}

    bool HandleOne() override { return keys_.DispatchOne(); }
    bool HandleDue() override { return keys_.HandleDue(); }
    int PollFds(pollfd* fds, int room, std::uint64_t) override { return keys_.PollFds(fds, room); }
    std::uint64_t Deadline(std::uint64_t) override { return keys_.Deadline(); }
    void OnWake(const pollfd* fds, int count) override { keys_.OnPoll(fds, count); }

private:
    portal::PortalHotKeys& keys_;
};

}  // namespace wendrel::plat::lnx
