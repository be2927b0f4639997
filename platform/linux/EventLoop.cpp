// Start-up of the backend, the message queue, timers and the one wait of the
// program: a poll() of the X connection, the sound server's connection and
// the SIGCHLD self-pipe together.  The wait's only timeout is the next timer
// the window layer set, so an idle program, with no timer running, sleeps
// until someone acts.
#include "platform/Native.h"
#include "platform/linux/HotKeys.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/XErrors.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace wendrel::plat {

std::unique_ptr<Platform> MakeNativePlatform() {
    std::string error;
    auto p = x11::LinuxPlatform::Open(error);
    if (!p) {
        std::fprintf(stderr, "wendrel: %s\n", error.c_str());
        return nullptr;
    }
    return p;
}

}  // namespace wendrel::plat

namespace wendrel::plat::x11 {

std::unique_ptr<LinuxPlatform> LinuxPlatform::Open(std::string& error) {
    std::unique_ptr<LinuxPlatform> p(new LinuxPlatform());
    if (!p->Init(error)) return nullptr;
    return p;
}

LinuxPlatform::~LinuxPlatform() {
    // Hot keys are the only state another client could notice we left behind.
    if (dpy_) {
        for (const auto& k : hotKeys_)
            for (unsigned v = 0; v < 4; ++v) XUngrabKey(dpy_.get(), k.code, k.modifiers | LockVariants(v), root_);
        XFlush(dpy_.get());
    }
}

bool LinuxPlatform::Init(std::string& error) {
    InstallErrorHandler();
    dpy_.reset(XOpenDisplay(nullptr));
    if (!dpy_) {
        error = "cannot open the X display (is DISPLAY set?)";
        return false;
    }
    Display* d = dpy_.get();
    screen_ = DefaultScreen(d);
    root_ = RootWindow(d, screen_);
    visual_ = DefaultVisual(d, screen_);
    depth_ = DefaultDepth(d, screen_);
    if (visual_->c_class != TrueColor || depth_ < 15) {
        error = "the X screen is not a true-colour screen";
        return false;
    }
    pixelFormat_ = DescribePixels(d, visual_, depth_);

    const std::string traySelection = "_NET_SYSTEM_TRAY_S" + std::to_string(screen_);
    const char* names[] = {"WM_PROTOCOLS",
                           "WM_DELETE_WINDOW",
                           "_NET_WM_NAME",
                           "UTF8_STRING",
                           "_NET_WM_WINDOW_TYPE",
                           "_NET_WM_WINDOW_TYPE_DIALOG",
                           "_NET_WM_WINDOW_TYPE_TOOLTIP",
                           "_NET_WM_WINDOW_TYPE_POPUP_MENU",
                           "_NET_WM_WINDOW_TYPE_UTILITY",
                           "_NET_WM_STATE",
                           "_NET_WM_STATE_ABOVE",
                           "_NET_WM_STATE_SKIP_TASKBAR",
                           "_NET_WM_STATE_SKIP_PAGER",
                           "_NET_WM_STATE_MODAL",
                           "_NET_WM_WINDOW_OPACITY",
                           "_XEMBED",
                           "_XEMBED_INFO",
                           "_NET_SYSTEM_TRAY_OPCODE",
                           traySelection.c_str(),
                           "MANAGER",
                           "_NET_WORKAREA",
                           "_NET_CURRENT_DESKTOP",
                           "_NET_WM_PID"};
    constexpr int kCount = sizeof(Atoms) / sizeof(Atom);
    static_assert(kCount == sizeof(names) / sizeof(names[0]));
    Atom atoms[kCount];
    XInternAtoms(d, const_cast<char**>(names), kCount, False, atoms);
    std::copy(atoms, atoms + kCount, reinterpret_cast<Atom*>(&atoms_));

    // The tray host announces itself on the root window; hot keys arrive there.
    XSelectInput(d, root_, StructureNotifyMask);
    gc_ = XGc(d, root_);

    if (!InitChildReaping()) {
        error = "cannot set up child process reaping";
        return false;
    }
    InitVolume();
    pointerReadable_ = !IsWaylandSession(std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_SESSION_TYPE"));
    startMs_ = NowMs();
    return true;
}

std::uint64_t LinuxPlatform::NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
}

std::uint32_t LinuxPlatform::TickCount() { return static_cast<std::uint32_t>(NowMs()); }

void LinuxPlatform::SetDispatcher(Dispatcher dispatcher, void* context) {
    dispatcher_ = dispatcher;
    dispatcherContext_ = context;
}

void LinuxPlatform::PostMsg(Handle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    queue_.push_back(Message{window, message, wParam, lParam, TickCount(), lastPointer_});
}

void LinuxPlatform::Post(Handle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    if (message == kMsgQuit) {
        PostQuit(static_cast<int>(wParam));
        return;
    }
    PostMsg(window, message, wParam, lParam);
}

void LinuxPlatform::SendMsg(Handle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    if (dispatcher_)
        dispatcher_(dispatcherContext_, Message{window, message, wParam, lParam, TickCount(), lastPointer_});
}

void LinuxPlatform::PostQuit(int exitCode) {
    quit_ = true;
    exitCode_ = exitCode;
}

void LinuxPlatform::Dispatch(const Message& msg) {
    if (msg.message == kMsgTimer && msg.lParam != 0) {
        auto proc = reinterpret_cast<TimerProc>(msg.lParam);
        proc(msg.window, msg.message, msg.wParam, msg.time);
        return;
    }
    if (dispatcher_) dispatcher_(dispatcherContext_, msg);
}

bool LinuxPlatform::StartTimer(Handle window, std::uintptr_t id, std::uint32_t intervalMs, TimerProc proc) {
    // Win32 raises intervals below 10 ms to 10 ms; so do we, so that a zero
    // interval can never spin the loop.
    const std::uint32_t interval = std::max<std::uint32_t>(intervalMs, 10);
    const std::uint64_t due = NowMs() + interval;
    for (auto& t : timers_) {
        if (t.window == window && t.id == id) {
            t = Timer{window, id, interval, proc, due};
            return true;
        }
    }
    timers_.push_back(Timer{window, id, interval, proc, due});
    return true;
}

bool LinuxPlatform::StopTimer(Handle window, std::uintptr_t id) {
    const auto it =
        std::find_if(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.window == window && t.id == id; });
    if (it == timers_.end()) return false;
    timers_.erase(it);
    // A tick already generated but not yet taken is dropped, as KillTimer does.
    std::erase_if(queue_,
                  [&](const Message& m) { return m.message == kMsgTimer && m.window == window && m.wParam == id; });
    return true;
}

// Timer messages are made when the queue is empty, one per timer at a time,
// as Win32 makes WM_TIMER: a late timer fires once, not once per interval.
bool LinuxPlatform::TakeDueTimer(Message& msg) {
    const std::uint64_t now = NowMs();
    Timer* first = nullptr;
    for (auto& t : timers_)
        if (t.due <= now && (!first || t.due < first->due)) first = &t;
    if (!first) return false;
    first->due = now + first->interval;
    msg = Message{first->window,
                  kMsgTimer,
                  first->id,
                  reinterpret_cast<std::intptr_t>(first->proc),
                  static_cast<std::uint32_t>(now),
                  lastPointer_};
    return true;
}

void LinuxPlatform::WaitForInput() {
    int timeoutMs = -1;  // no timer: sleep until input
    if (!timers_.empty() || tray_.tipDue != 0) {
        std::uint64_t next = tray_.tipDue != 0 ? tray_.tipDue : timers_.front().due;
        for (const auto& t : timers_) next = std::min(next, t.due);
        const std::uint64_t now = NowMs();
        timeoutMs = next <= now ? 0 : static_cast<int>(std::min<std::uint64_t>(next - now, 1u << 20));
    }
    // libdbus's own deadlines: only while a call of its waits for an answer.
    if (const int busMs = status_ ? status_->TimeoutMs() : -1; busMs >= 0)
        timeoutMs = timeoutMs < 0 ? busMs : std::min(timeoutMs, busMs);
    // Our requests go out before we sleep.  Xlib reads whatever the server
    // has sent whenever it flushes or waits for a reply, and queues it:
    // only with nothing of it left unhandled may the wait begin.  With no
    // request made since the last flush there is nothing to send, and
    // nothing unread that poll would not tell of.
    Display* d = dpy_.get();
    if (NextRequest(d) != flushedUpTo_) {
        XFlush(d);
        flushedUpTo_ = NextRequest(d);
    }
    if (QLength(d) > 0) return;
    volume_->Flush();
    pollfd fds[3 + StatusItem::kMaxFds] = {{ConnectionNumber(d), POLLIN, 0}, {childPipeRead_.get(), POLLIN, 0}};
    const int soundFd = volume_->PollFd();
    nfds_t count = 2;
    const bool sound = soundFd >= 0;
    // The sound server's answers to our own newest write are read when the
    // loop next wakes for something else, or when they may wait no longer
    // (see pulse::MasterVolume::AnswerWaitMs).  poll still tells of a connection
    // that breaks meanwhile.
    const int answerWaitMs = sound ? volume_->AnswerWaitMs(NowMs()) : -1;
    const short readLater = answerWaitMs > 0 ? POLLIN : 0;
    if (readLater) timeoutMs = timeoutMs < 0 ? answerWaitMs : std::min(timeoutMs, answerWaitMs);
    if (sound) fds[count++] = {soundFd, static_cast<short>(volume_->PollEvents() & ~readLater), 0};
    const nfds_t busFirst = count;
    const int busCount = status_ ? status_->PollFds(fds + count) : 0;
    count += static_cast<nfds_t>(busCount);
    const int ready = poll(fds, count, timeoutMs);
    if (sound && (fds[2].revents | readLater)) volume_->OnPoll(static_cast<short>(fds[2].revents | readLater));
    // A deadline of libdbus may have come with nothing to read.
    if (ready <= 0) {
        if (status_) status_->OnPoll(fds + busFirst, 0);
        return;  // a timer is due, or a signal came: the caller looks again
    }
    // The X connection's input is read by the next step.
    xReadable_ = fds[0].revents != 0;
    if (fds[1].revents) ReapChildren();
    if (status_) status_->OnPoll(fds + busFirst, busCount);
}

// One step of every loop of the backend, the main loop's and each modal
// loop's alike.  It does exactly one thing and returns: handles one X event
// inline, hands out one posted message or timer tick, shows a tip that has
// come due, or waits once for input (the sound server's answers and the
// SIGCHLD pipe are handled in that wait).  The caller re-checks what it
// waits for after each step, so an effect that an X event handler or a
// callback has on the loop's condition (a menu choice, a closed box, a quit)
// is seen at once, never only when some unrelated message happens to arrive.
LinuxPlatform::Step LinuxPlatform::NextStep(Message& msg) {
    Display* d = dpy_.get();
    // X events first, one at a time: a posted message may follow from one,
    // and the condition a handler sets must be seen before anything else runs.
    // The connection is read only once poll says it has something: every
    // other call that waits on X queues what it reads on the way.
    if (QLength(d) == 0 && xReadable_) {
        xReadable_ = false;
        XEventsQueued(d, QueuedAfterReading);
    }
    if (QLength(d) > 0) {
        XEvent ev;
        XNextEvent(d, &ev);
        HandleXEvent(ev);
        return Step::Handled;
    }
    // The bus's messages next, one at a time, for the same reason.
    if (status_ && status_->DispatchOne()) return Step::Handled;
    if (!queue_.empty()) {
        msg = queue_.front();
        queue_.pop_front();
        return Step::Message;
    }
    if (quit_) {
        msg = Message{0, kMsgQuit, static_cast<std::uintptr_t>(exitCode_), 0, TickCount(), lastPointer_};
        return Step::Quit;
    }
    if (TakeDueTimer(msg)) return Step::Message;
    if (!ShowTrayTipIfDue()) WaitForInput();
    return Step::Handled;
}

bool LinuxPlatform::NextMessage(Message& msg) {
    for (;;) {
        switch (NextStep(msg)) {
        case Step::Message: return true;
        case Step::Quit: return false;
        case Step::Handled: break;
        }
    }
}

void LinuxPlatform::ModalLoop(const std::function<bool()>& done) {
    Message msg;
    while (!done()) {
        switch (NextStep(msg)) {
        case Step::Message: Dispatch(msg); break;
        case Step::Quit: return;  // quit stays pending for the outer loop
        case Step::Handled: break;
        }
    }
}

}  // namespace wendrel::plat::x11
