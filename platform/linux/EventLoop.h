// The backend's message queue, the window layer's timers and the one wait of
// the program.  The loop knows its sources only as EventSource: it asks
// each for what has arrived, what is due, what to poll and until when.  With
// no timer running and no source asking for a deadline, the wait has no
// timeout, so an idle program sleeps until someone acts.
//
// The clock and the wait are the monotonic clock and poll() unless a test
// gives its own, to run the loop on virtual time.
#pragma once

#include "platform/Platform.h"
#include "platform/linux/EventSource.h"
#include "platform/linux/MessagePort.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

namespace wendrel::plat::lnx {

class EventLoop final : public MessagePort {
public:
    using Clock = std::function<std::uint64_t()>;
    using Poll = std::function<int(pollfd* fds, nfds_t count, int timeoutMs)>;

    // pointer says where the pointer was last seen: every message carries it.
    explicit EventLoop(std::function<Point()> pointer, Clock clock = MonotonicMs, Poll poll = {});

    // Sources are asked in the order they were added; each must outlive the loop.
    void AddSource(EventSource& source) { sources_.push_back(&source); }

    void SetDispatcher(Platform::Dispatcher dispatcher, void* context) {
        dispatcher_ = dispatcher;
        dispatcherContext_ = context;
    }
    bool NextMessage(Message& msg);
    void Dispatch(const Message& msg);
    void PostQuit(int exitCode);
    std::uint32_t TickCount() const { return static_cast<std::uint32_t>(clock_()); }

    bool StartTimer(Handle window, std::uintptr_t id, std::uint32_t intervalMs, TimerProc proc);
    bool StopTimer(Handle window, std::uintptr_t id);
    // The window is gone: its timers and the messages posted to it go too,
    // as they do on Win32.
    void ForgetWindow(Handle window);

    void Post(Handle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;
    void PostAt(Handle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam, Point at) override;
    void PostOnce(Handle window, std::uint32_t message) override;
    void Send(Handle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;
    void RunModal(const std::function<bool()>& done) override;

private:
    struct Timer {
        Handle window;
        std::uintptr_t id;
        std::uint32_t interval;
        TimerProc proc;
        std::uint64_t due;  // on clock_
    };
    // One step of a loop: a message to dispatch, the quit, or something
    // handled inline, after which the caller re-checks what it waits for.
    enum class Step { Message, Quit, Handled };
    Step NextStep(Message& msg);
    bool TakeDueTimer(Message& msg);
    void Wait();

    std::function<Point()> pointer_;
    Clock clock_;
    Poll poll_;
    std::vector<EventSource*> sources_;
    Platform::Dispatcher dispatcher_ = nullptr;
    void* dispatcherContext_ = nullptr;
    std::deque<Message> queue_;
    bool quit_ = false;
    int exitCode_ = 0;
    std::vector<Timer> timers_;
};

}  // namespace wendrel::plat::lnx
