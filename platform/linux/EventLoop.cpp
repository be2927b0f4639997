// The queue, the timers and the steps every loop of the backend runs on (see
// EventLoop.h and EventSource.h).
#include "platform/linux/EventLoop.h"

#include <algorithm>

namespace wendrel::plat::lnx {

namespace {

// Enough for the X connection, the sound server, the child pipe and the bus's
// few watches; a source that wants more is given what is left.
constexpr int kMaxPollFds = 16;
// More sources than the backend has; any beyond are not waited on.
constexpr std::size_t kMaxSources = 8;
// How early a timer may fire while the loop is awake: 1 / kEarlyShare of its interval.
constexpr std::uint32_t kEarlyShare = 8;

int SystemPoll(pollfd* fds, nfds_t count, int timeoutMs) { return poll(fds, count, timeoutMs); }

}  // namespace

EventLoop::EventLoop(std::function<Point()> pointer, Clock clock, Poll poll)
    : pointer_(std::move(pointer)), clock_(std::move(clock)), poll_(std::move(poll)) {
    if (!clock_) clock_ = MonotonicMs;
    if (!poll_) poll_ = SystemPoll;
}

void EventLoop::Post(Handle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    if (message == kMsgQuit) {
        PostQuit(static_cast<int>(wParam));
        return;
    }
    PostAt(window, message, wParam, lParam, pointer_());
}

void EventLoop::PostAt(Handle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam, Point at) {
    queue_.push_back(Message{window, message, wParam, lParam, TickCount(), at});
}

void EventLoop::PostOnce(Handle window, std::uint32_t message) {
    for (const Message& m : queue_)
        if (m.window == window && m.message == message) return;
    Post(window, message, 0, 0);
}

void EventLoop::Send(Handle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    if (dispatcher_) dispatcher_(dispatcherContext_, Message{window, message, wParam, lParam, TickCount(), pointer_()});
}

void EventLoop::PostQuit(int exitCode) {
    quit_ = true;
    exitCode_ = exitCode;
}

void EventLoop::Dispatch(const Message& msg) {
    if (msg.message == kMsgTimer && msg.lParam != 0) {
        auto proc = reinterpret_cast<TimerProc>(msg.lParam);
        proc(msg.window, msg.message, msg.wParam, msg.time);
        return;
    }
    if (dispatcher_) dispatcher_(dispatcherContext_, msg);
}

bool EventLoop::StartTimer(Handle window, std::uintptr_t id, std::uint32_t intervalMs, TimerProc proc) {
    // Win32 raises intervals below 10 ms to 10 ms; so do we, so that a zero
    // interval can never spin the loop.
    const std::uint32_t interval = std::max<std::uint32_t>(intervalMs, 10);
    const std::uint64_t due = clock_() + interval;
    for (auto& t : timers_) {
        if (t.window == window && t.id == id) {
            t = Timer{window, id, interval, proc, due};
            return true;
        }
    }
    timers_.push_back(Timer{window, id, interval, proc, due});
    return true;
}

bool EventLoop::StopTimer(Handle window, std::uintptr_t id) {
    const auto it =
        std::find_if(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.window == window && t.id == id; });
    if (it == timers_.end()) return false;
    timers_.erase(it);
    // A tick already generated but not yet taken is dropped, as KillTimer does.
    std::erase_if(queue_,
                  [&](const Message& m) { return m.message == kMsgTimer && m.window == window && m.wParam == id; });
    return true;
}

void EventLoop::ForgetWindow(Handle window) {
    std::erase_if(timers_, [&](const Timer& t) { return t.window == window; });
    std::erase_if(queue_, [&](const Message& m) { return m.window == window; });
}

// Timer messages are made when the queue is empty, one per timer at a time,
// as Win32 makes WM_TIMER: a late timer fires once, not once per interval.
// While the loop is awake anyway a timer may fire a little early, by up to
// an eighth of its interval: the tracking tick that falls due while the
// wheel turns then rides on a notch's wake-up instead of costing one of its
// own.  A wait for a timer still lasts until it is due.
bool EventLoop::TakeDueTimer(Message& msg) {
    const std::uint64_t now = clock_();
    Timer* first = nullptr;
    for (auto& t : timers_)
        if (t.due <= now + t.interval / kEarlyShare && (!first || t.due < first->due)) first = &t;
    if (!first) return false;
    first->due = now + first->interval;
    msg = Message{first->window,
                  kMsgTimer,
                  first->id,
                  reinterpret_cast<std::intptr_t>(first->proc),
                  static_cast<std::uint32_t>(now),
                  pointer_()};
    return true;
}

void EventLoop::Wait() {
    for (EventSource* s : sources_)
        if (!s->PrepareToWait()) return;
    const std::uint64_t now = clock_();
    std::uint64_t deadline = kNoDeadline;
    for (const auto& t : timers_) deadline = std::min(deadline, t.due);
    // Only the entries the sources fill are read: no need to clear the rest.
    pollfd fds[kMaxPollFds];
    int counts[kMaxSources];
    int total = 0;
    const std::size_t n = std::min<std::size_t>(sources_.size(), kMaxSources);
    for (std::size_t i = 0; i < n; ++i) {
        counts[i] = sources_[i]->PollFds(fds + total, kMaxPollFds - total, now);
        total += counts[i];
    }
    for (std::size_t i = 0; i < n; ++i) deadline = std::min(deadline, sources_[i]->Deadline(now));
    if (poll_(fds, static_cast<nfds_t>(total), PollTimeoutMs(deadline, now)) < 0)
        for (int k = 0; k < total; ++k) fds[k].revents = 0;  // a signal: nothing was seen
    int first = 0;
    for (std::size_t i = 0; i < n; ++i) {
        sources_[i]->OnWake(fds + first, counts[i]);
        first += counts[i];
    }
}

// One step of every loop of the backend, the main loop's and each modal
// loop's alike.  It does exactly one thing and returns: handles one event
// that has arrived, hands out one posted message or timer tick, does one
// source's due work, or waits once.  The caller re-checks what it waits for
// after each step, so an effect that a handler has on the loop's condition
// (a menu choice, a closed box, a quit) is seen at once, never only when
// some unrelated message happens to arrive.
EventLoop::Step EventLoop::NextStep(Message& msg) {
    for (EventSource* s : sources_)
        if (s->HandleOne()) return Step::Handled;
    if (!queue_.empty()) {
        msg = queue_.front();
        queue_.pop_front();
        return Step::Message;
    }
    if (quit_) {
        msg = Message{0, kMsgQuit, static_cast<std::uintptr_t>(exitCode_), 0, TickCount(), pointer_()};
        return Step::Quit;
    }
    if (TakeDueTimer(msg)) return Step::Message;
    for (EventSource* s : sources_)
        if (s->HandleDue()) return Step::Handled;
    Wait();
    return Step::Handled;
}

bool EventLoop::NextMessage(Message& msg) {
    for (;;) {
        switch (NextStep(msg)) {
        case Step::Message: return true;
        case Step::Quit: return false;
        case Step::Handled: break;
        }
    }
}

void EventLoop::RunModal(const std::function<bool()>& done) {
    Message msg;
    while (!done()) {
        switch (NextStep(msg)) {
        case Step::Message: Dispatch(msg); break;
        case Step::Quit: return;  // quit stays pending for the outer loop
        case Step::Handled: break;
        }
    }
}

}  // namespace wendrel::plat::lnx
