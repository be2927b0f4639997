// The simulated platform's clock and queue: scripted events and timers run
// in due order as virtual time advances, posted messages wait in one queue,
// and a native modal loop takes them itself as the real ones do.
#include <algorithm>
#include <limits>
#include <utility>

#include "platform/sim/SimPlatform.h"

namespace wendrel::sim {

SimPlatform::SimPlatform() = default;
SimPlatform::~SimPlatform() = default;

// ------------------------------------------------------------------ script

void SimPlatform::At(std::uint64_t t, std::function<void()> fn) {
    script_.push_back({std::max(t, now_), seq_++, std::move(fn)});
}

bool SimPlatform::Wait(Message& msg) {
    for (;;) {
        if (!queue_.empty()) {
            msg = queue_.front();
            queue_.pop_front();
            return true;
        }
        if (quitPosted_) {
            msg = Message{0, plat::kMsgQuit, 0, 0, static_cast<std::uint32_t>(now_), cursor_};
            return true;
        }
        constexpr auto kNever = std::numeric_limits<std::uint64_t>::max();
        auto script = std::min_element(script_.begin(), script_.end(), [](const Scripted& a, const Scripted& b) {
            return a.time != b.time ? a.time < b.time : a.seq < b.seq;
        });
        const std::uint64_t scriptDue = script == script_.end() ? kNever : script->time;
        auto timer = std::min_element(timers_.begin(), timers_.end(),
                                      [](const auto& a, const auto& b) { return a.second.due < b.second.due; });
        const std::uint64_t timerDue = timer == timers_.end() ? kNever : timer->second.due;
        const std::uint64_t due = std::min(scriptDue, timerDue);
        if (due == kNever || due > horizon_) {
            now_ = std::max(now_, horizon_);
            return false;
        }
        now_ = std::max(now_, due);
        if (scriptDue <= timerDue) {
            auto fn = std::move(script->fn);
            script_.erase(script);
            fn();
        } else {
            // Like WM_TIMER: made when the queue is empty, the next interval
            // counted from now.
            timer->second.due = now_ + timer->second.interval;
            Post(timer->first.first, plat::kMsgTimer, timer->first.second,
                 static_cast<std::intptr_t>(reinterpret_cast<std::uintptr_t>(timer->second.proc)));
        }
    }
}

// ------------------------------------------------------------ the loop

void SimPlatform::SetDispatcher(Dispatcher dispatcher, void* context) {
    dispatcher_ = dispatcher;
    context_ = context;
}

bool SimPlatform::NextMessage(Message& msg) {
    if (!Wait(msg)) return false;
    return msg.message != plat::kMsgQuit;
}

void SimPlatform::Dispatch(const Message& msg) {
    if (msg.message == plat::kMsgTimer && msg.lParam != 0) {
        auto proc = reinterpret_cast<plat::TimerProc>(static_cast<std::uintptr_t>(msg.lParam));
        proc(msg.window, plat::kMsgTimer, msg.wParam, msg.time);
        return;
    }
    if (dispatcher_ != nullptr && windows_.count(msg.window) != 0) dispatcher_(context_, msg);
}

void SimPlatform::PostQuit(int) {
    quitPosted_ = true;
    Log("quit");
}

void SimPlatform::Post(Handle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    queue_.push_back({window, message, wParam, lParam, static_cast<std::uint32_t>(now_), cursor_});
}

void SimPlatform::PostAt(Handle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam, Point at) {
    queue_.push_back({window, message, wParam, lParam, static_cast<std::uint32_t>(now_), at});
}

void SimPlatform::Send(Handle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    if (dispatcher_ != nullptr)
        dispatcher_(context_, {window, message, wParam, lParam, static_cast<std::uint32_t>(now_), cursor_});
}

void SimPlatform::ModalLoop(const std::function<bool()>& done) {
    while (!done()) {
        Message m;
        if (!Wait(m)) {
            modalForcedClosed = true;
            return;
        }
        if (m.message == plat::kMsgQuit) return;  // stays posted for the outer loop
        Dispatch(m);                              // no application hook in here
    }
}

void SimPlatform::WakeModalLoop() {
    // The click that answers a menu or a box is input the modal loop takes
    // at once; without a message it would wait for the next timer or
    // scripted event and close late.  Message 0 goes to no window.
    Post(0, 0, 0, 0);
}

// ----------------------------------------------------------------- timers

bool SimPlatform::StartTimer(Handle window, std::uintptr_t id, std::uint32_t intervalMs, plat::TimerProc proc) {
    if (refuseTimers || windows_.count(window) == 0) return false;
    std::erase_if(
        queue_, [&](const Message& m) { return m.window == window && m.message == plat::kMsgTimer && m.wParam == id; });
    timers_[{window, id}] = SimTimer{intervalMs, now_ + std::max<std::uint32_t>(intervalMs, 1), proc};
    Log("timer+ " + std::to_string(id));
    return true;
}

bool SimPlatform::StopTimer(Handle window, std::uintptr_t id) {
    std::erase_if(
        queue_, [&](const Message& m) { return m.window == window && m.message == plat::kMsgTimer && m.wParam == id; });
    if (timers_.erase({window, id}) == 0) return false;
    Log("timer- " + std::to_string(id));
    return true;
}

}  // namespace wendrel::sim
