// The backend's loop on virtual time: the order a step asks its sources in,
// the wait's timeout (the earliest timer or source deadline; none at all
// when there is neither), the flush before the wait, Win32's timer rules,
// and modal loops that see their end at once and leave a quit to the loop
// outside.  The clock and poll() are the test's own, so nothing blocks.
#include <gtest/gtest.h>
#include <sys/eventfd.h>

#include <string>
#include <vector>

#include "platform/linux/EventLoop.h"
#include "platform/linux/Fd.h"

namespace wendrel::plat::lnx {
namespace {

constexpr Handle kWindow = 5, kOtherWindow = 6;
constexpr std::uint32_t kMsgApp = 0x8000;

// A loop whose clock is `now` and whose poll() writes itself in the log and
// lasts its whole timeout.  A wait with no timeout would never end: it ends
// the loop instead, with a quit.
struct VirtualLoop {
    std::uint64_t now = 1000;
    std::vector<std::string> log;
    std::vector<int> timeouts;                   // of each poll()
    std::function<int(pollfd*, nfds_t)> onPoll;  // instead of lasting the timeout
    Point pointer{7, 9};
    EventLoop loop{[this] { return pointer; }, [this] { return now; },
                   [this](pollfd* fds, nfds_t count, int timeout) { return Poll(fds, count, timeout); }};

    int Poll(pollfd* fds, nfds_t count, int timeout) {
        log.push_back("poll " + std::to_string(count) + " fds, " + std::to_string(timeout) + " ms");
        timeouts.push_back(timeout);
        if (onPoll) return onPoll(fds, count);
        if (timeout < 0)
            loop.PostQuit(0);
        else
            now += static_cast<std::uint64_t>(timeout);
        return 0;
    }
    // Takes the messages NextMessage hands out until the quit.
    void RunToQuit() {
        Message msg;
        while (loop.NextMessage(msg)) {
        }
    }
};

// A source that logs what it is asked and does what it is told to.
class FakeSource final : public EventSource {
public:
    FakeSource(const char* name, VirtualLoop& v) : name_(name), log_(v.log) {}

    int events = 0;          // HandleOne takes one at a time
    int dueWork = 0;         // HandleDue does one at a time
    int arrivesOnFlush = 0;  // PrepareToWait finds that many events come, one a wait
    int fds = 0;             // descriptors PollFds gives: 10, 11, ...
    int fdBase = 10;
    std::uint64_t deadline = kNoDeadline;
    int roomGiven = -1;
    std::vector<short> seen;  // revents of each descriptor, at the last wake
    std::function<void()> onEvent;

    bool HandleOne() override {
        if (events == 0) return false;
        --events;
        Log("one");
        if (onEvent) onEvent();
        return true;
    }
    bool HandleDue() override {
        if (dueWork == 0) return false;
        --dueWork;
        Log("due");
        return true;
    }
    bool PrepareToWait() override {
        Log("prepare");
        if (arrivesOnFlush == 0) return true;
        --arrivesOnFlush;
        ++events;
        return false;
    }
    int PollFds(pollfd* out, int room, std::uint64_t) override {
        Log("fds");
        roomGiven = room;
        for (int i = 0; i < fds; ++i) out[i] = {fdBase + i, POLLIN, 0};
        return fds;
    }
    std::uint64_t Deadline(std::uint64_t) override {
        Log("deadline");
        return deadline;
    }
    void OnWake(const pollfd* woken, int count) override {
        Log("wake");
        seen.clear();
        for (int i = 0; i < count; ++i) seen.push_back(woken[i].revents);
    }

private:
    void Log(const char* what) { log_.push_back(name_ + "." + what); }
    std::string name_;
    std::vector<std::string>& log_;
};

using Log = std::vector<std::string>;

// A virtual loop with two sources, a and b, asked in that order.
struct TwoSources : VirtualLoop {
    FakeSource a{"a", *this}, b{"b", *this};
    TwoSources() {
        loop.AddSource(a);
        loop.AddSource(b);
    }
};

TEST(EventLoopTest, AStepAsksSourcesThenMessagesThenQuitThenTimersThenDueWork) {
    TwoSources v;
    FakeSource &a = v.a, &b = v.b;
    a.events = b.events = 1;
    a.dueWork = b.dueWork = 1;
    v.loop.Post(kWindow, kMsgApp, 0, 0);
    v.loop.StartTimer(kWindow, 1, 10, nullptr);
    v.now += 10;

    Message msg;
    ASSERT_TRUE(v.loop.NextMessage(msg));
    EXPECT_EQ(msg.message, kMsgApp);
    EXPECT_EQ(v.log, (Log{"a.one", "b.one"}));
    ASSERT_TRUE(v.loop.NextMessage(msg));
    EXPECT_EQ(msg.message, kMsgTimer);
    EXPECT_EQ(v.log.size(), 2u) << "a due timer before any source's due work";
    // Then the due work, one source at a time, and only then one wait, which
    // lasts until the timer's next tick.
    v.log.clear();
    ASSERT_TRUE(v.loop.NextMessage(msg));
    EXPECT_EQ(msg.message, kMsgTimer);
    EXPECT_EQ(v.log, (Log{"a.due", "b.due", "a.prepare", "b.prepare", "a.fds", "b.fds", "a.deadline", "b.deadline",
                          "poll 0 fds, 10 ms", "a.wake", "b.wake"}));
}

TEST(EventLoopTest, AQuitComesAfterThePostedMessagesAndBeforeTimersAndDueWork) {
    VirtualLoop v;
    FakeSource a("a", v);
    v.loop.AddSource(a);
    a.dueWork = 1;
    v.loop.StartTimer(kWindow, 1, 10, nullptr);
    v.now += 10;
    v.loop.Post(kWindow, kMsgApp, 0, 0);
    v.loop.Post(kWindow, kMsgQuit, 3, 0);  // a posted quit is the loop's quit
    a.events = 1;

    Message msg;
    ASSERT_TRUE(v.loop.NextMessage(msg));
    EXPECT_EQ(msg.message, kMsgApp);
    EXPECT_FALSE(v.loop.NextMessage(msg));
    EXPECT_EQ(msg.message, kMsgQuit);
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_EQ(v.log, (Log{"a.one"})) << "events that have come are still handled first";
    EXPECT_FALSE(v.loop.NextMessage(msg)) << "the quit stays";
}

TEST(EventLoopTest, TheWaitLastsUntilTheEarliestTimerOrSourceDeadline) {
    constexpr std::uint64_t kNone = kNoDeadline;
    const struct {
        const char* what;
        std::uint32_t timerMs;  // 0: no timer
        std::uint64_t a, b;     // the sources' deadlines, from now
        int timeout;
    } cases[] = {
        {"nothing to wait for: no timeout at all", 0, kNone, kNone, -1},
        {"a timer", 100, kNone, kNone, 100},
        {"a source sooner than the timer", 100, 30, kNone, 30},
        {"the second source soonest", 100, 60, 20, 20},
        {"a source later than the timer", 100, 250, kNone, 100},
        {"a source with no timer", 0, kNone, 75, 75},
        {"a deadline already passed", 100, 0, kNone, 0},
        {"a far deadline is looked at again sooner", 0, 86'400'000, kNone, 1 << 20},
    };
    for (const auto& c : cases) {
        TwoSources v;
        FakeSource &a = v.a, &b = v.b;
        if (c.timerMs) v.loop.StartTimer(kWindow, 1, c.timerMs, nullptr);
        a.deadline = c.a == kNone ? kNone : v.now + c.a;
        b.deadline = c.b == kNone ? kNone : v.now + c.b;
        v.onPoll = [&v](pollfd*, nfds_t) {
            v.loop.PostQuit(0);
            return 0;
        };
        v.RunToQuit();
        EXPECT_EQ(v.timeouts, std::vector<int>{c.timeout}) << c.what;
    }
}

TEST(EventLoopTest, EverySourceIsFlushedBeforeTheWaitAndAnyCanCallItOff) {
    TwoSources v;
    // Flushing, the first source finds that something has arrived: no wait,
    // and the next step handles it before the wait is tried again.
    v.a.arrivesOnFlush = 1;
    v.RunToQuit();
    EXPECT_EQ(v.log, (Log{"a.prepare", "a.one", "a.prepare", "b.prepare", "a.fds", "b.fds", "a.deadline", "b.deadline",
                          "poll 0 fds, -1 ms", "a.wake", "b.wake"}));
}

TEST(EventLoopTest, EachSourceIsWokenWithTheDescriptorsItGave) {
    TwoSources v;
    FakeSource &a = v.a, &b = v.b;
    a.fds = 2;
    b.fds = 1;
    b.fdBase = 20;
    std::vector<int> polled;
    v.onPoll = [&](pollfd* fds, nfds_t count) {
        for (nfds_t i = 0; i < count; ++i) polled.push_back(fds[i].fd);
        fds[1].revents = POLLIN;
        fds[2].revents = POLLHUP;
        v.loop.PostQuit(0);
        return 2;
    };
    v.RunToQuit();
    EXPECT_EQ(polled, (std::vector<int>{10, 11, 20}));
    EXPECT_EQ(b.roomGiven, a.roomGiven - 2) << "each source gets the room the others left";
    EXPECT_EQ(a.seen, (std::vector<short>{0, POLLIN}));
    EXPECT_EQ(b.seen, (std::vector<short>{POLLHUP}));
}

TEST(EventLoopTest, AWaitASignalEndedSawNothing) {
    TwoSources v;
    FakeSource &a = v.a, &b = v.b;
    a.fds = 2;
    b.fds = 1;
    // Whatever poll() left in the entries.
    v.onPoll = [&](pollfd* fds, nfds_t) {
        fds[0].revents = POLLIN;
        v.loop.PostQuit(0);
        return -1;
    };
    v.RunToQuit();
    EXPECT_EQ(a.seen, (std::vector<short>{0, 0}));
    EXPECT_EQ(b.seen, (std::vector<short>{0}));
}

TEST(EventLoopTest, ALateTimerFiresOnceNotOncePerIntervalMissed) {
    VirtualLoop v;
    v.loop.StartTimer(kWindow, 1, 100, nullptr);
    v.now += 1000;  // the program was busy for ten intervals
    Message msg;
    ASSERT_TRUE(v.loop.NextMessage(msg));
    EXPECT_EQ(msg.message, kMsgTimer);
    EXPECT_EQ(msg.time, 2000u);
    EXPECT_TRUE(v.log.empty());
    ASSERT_TRUE(v.loop.NextMessage(msg));
    EXPECT_EQ(msg.message, kMsgTimer);
    EXPECT_EQ(v.log, (Log{"poll 0 fds, 100 ms"})) << "the next tick is an interval after the late one";
}

TEST(EventLoopTest, TimersTickInDueOrderAndAZeroIntervalIsTenMs) {
    VirtualLoop v;
    v.loop.StartTimer(kWindow, 1, 50, nullptr);
    v.loop.StartTimer(kOtherWindow, 2, 0, nullptr);
    v.loop.StartTimer(kWindow, 3, 30, nullptr);
    std::vector<std::uintptr_t> ids;
    Message msg;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(v.loop.NextMessage(msg));
        ids.push_back(msg.wParam);
    }
    EXPECT_EQ(ids, (std::vector<std::uintptr_t>{2, 2, 2, 3}));
    EXPECT_EQ(v.log, (Log{"poll 0 fds, 10 ms", "poll 0 fds, 10 ms", "poll 0 fds, 10 ms"}));
}

// Awake for input, the loop takes a timer that falls due within an eighth
// of its interval then; one further off waits, and a wait for a timer lasts
// until it is due.  The next interval counts from the early tick.
TEST(EventLoopTest, ATimerDueSoonRidesOnAWakeUpForInput) {
    struct Case {
        std::uint64_t inputAt;  // ms after the start of an 80 ms interval
        bool early;
    };
    for (const Case c : {Case{69, false}, {70, true}, {79, true}}) {
        SCOPED_TRACE(c.inputAt);
        VirtualLoop v;
        v.loop.StartTimer(kWindow, 1, 80, nullptr);
        v.onPoll = [&](pollfd*, nfds_t) {
            v.now += c.inputAt;
            v.loop.Post(kWindow, kMsgApp, 0, 0);  // input, before the tick is due
            v.onPoll = nullptr;
            return 0;
        };
        Message msg;
        ASSERT_TRUE(v.loop.NextMessage(msg));
        EXPECT_EQ(msg.message, kMsgApp);
        ASSERT_TRUE(v.loop.NextMessage(msg));
        EXPECT_EQ(msg.message, kMsgTimer);
        EXPECT_EQ(v.now, c.early ? 1000 + c.inputAt : 1080u);
        EXPECT_EQ(v.log.size(), c.early ? 1u : 2u) << "a wake-up of its own only when not early";
        ASSERT_TRUE(v.loop.NextMessage(msg));
        EXPECT_EQ(v.timeouts.back(), 80) << "the next interval counts from the tick";
    }
}

TEST(EventLoopTest, StartingATimerAgainRestartsItsInterval) {
    VirtualLoop v;
    v.loop.StartTimer(kWindow, 1, 100, nullptr);
    v.now += 60;
    v.loop.StartTimer(kWindow, 1, 100, nullptr);
    Message msg;
    ASSERT_TRUE(v.loop.NextMessage(msg));
    EXPECT_EQ(v.now, 1160u);
    EXPECT_EQ(v.log, (Log{"poll 0 fds, 100 ms"})) << "one timer, due from the restart";
}

TEST(EventLoopTest, AStoppedTimerTicksNoMoreAndItsQueuedTickGoes) {
    VirtualLoop v;
    v.loop.StartTimer(kWindow, 1, 100, nullptr);
    v.loop.StartTimer(kWindow, 2, 100, nullptr);
    // Ticks made but not yet taken.
    v.loop.Post(kWindow, kMsgTimer, 1, 0);
    v.loop.Post(kWindow, kMsgTimer, 2, 0);
    EXPECT_TRUE(v.loop.StopTimer(kWindow, 1));
    EXPECT_FALSE(v.loop.StopTimer(kWindow, 1));
    EXPECT_FALSE(v.loop.StopTimer(kOtherWindow, 2));
    std::vector<std::uintptr_t> ids;
    Message msg;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(v.loop.NextMessage(msg));
        ids.push_back(msg.wParam);
    }
    EXPECT_EQ(ids, (std::vector<std::uintptr_t>{2, 2}));
    EXPECT_EQ(v.now, 1100u);
}

TEST(EventLoopTest, AWindowGoneTakesItsTimersAndMessagesWithIt) {
    VirtualLoop v;
    v.loop.StartTimer(kWindow, 1, 100, nullptr);
    v.loop.StartTimer(kOtherWindow, 1, 200, nullptr);
    v.loop.Post(kWindow, kMsgApp, 0, 0);
    v.loop.Post(kOtherWindow, kMsgApp + 1, 0, 0);
    v.loop.ForgetWindow(kWindow);
    Message msg;
    ASSERT_TRUE(v.loop.NextMessage(msg));
    EXPECT_EQ(msg.window, kOtherWindow);
    EXPECT_EQ(msg.message, kMsgApp + 1);
    ASSERT_TRUE(v.loop.NextMessage(msg));
    EXPECT_EQ(msg.window, kOtherWindow);
    EXPECT_EQ(msg.message, kMsgTimer);
    EXPECT_EQ(v.log, (Log{"poll 0 fds, 200 ms"}));
}

// Timer procedures are plain functions: what they were called with goes here.
std::vector<std::uintptr_t> gProcTicks;
void CountTick(Handle window, std::uint32_t message, std::uintptr_t id, std::uint32_t) {
    if (window == kWindow && message == kMsgTimer) gProcTicks.push_back(id);
}

TEST(EventLoopTest, ATimerWithAProcedureIsDispatchedToItAndNotToTheDispatcher) {
    VirtualLoop v;
    gProcTicks.clear();
    static int dispatched = 0;
    dispatched = 0;
    v.loop.SetDispatcher([](void*, const Message&) { ++dispatched; }, nullptr);
    v.loop.StartTimer(kWindow, 4, 10, CountTick);
    Message msg;
    ASSERT_TRUE(v.loop.NextMessage(msg));
    v.loop.Dispatch(msg);
    EXPECT_EQ(gProcTicks, (std::vector<std::uintptr_t>{4}));
    EXPECT_EQ(dispatched, 0);
}

TEST(EventLoopTest, PostedMessagesCarryTheTimeAndPointerAndPostOnceStandsForMany) {
    VirtualLoop v;
    v.loop.PostOnce(kWindow, kMsgApp);
    v.loop.PostOnce(kWindow, kMsgApp);
    v.loop.PostOnce(kOtherWindow, kMsgApp);
    v.now += 5;
    v.loop.Post(kWindow, kMsgApp + 1, 2, 3);
    v.loop.PostAt(kWindow, kMsgApp + 2, 0, 0, Point{40, 50});
    v.loop.PostOnce(kWindow, kMsgApp);
    v.loop.PostQuit(0);
    std::vector<Message> got;
    Message msg;
    while (v.loop.NextMessage(msg)) got.push_back(msg);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].window, kWindow);
    EXPECT_EQ(got[1].window, kOtherWindow);
    EXPECT_EQ(got[2].message, kMsgApp + 1);
    EXPECT_EQ(got[2].wParam, 2u);
    EXPECT_EQ(got[2].lParam, 3);
    EXPECT_EQ(got[2].time, 1005u);
    EXPECT_EQ(got[2].pt, (Point{7, 9}));
    EXPECT_EQ(got[3].pt, (Point{40, 50}));
}

// The modal loops' flag, set by whatever a step did.
struct Modal {
    bool done = false;
    std::vector<std::uint32_t> dispatched;
    static void Dispatch(void* self, const Message& m) {
        auto* modal = static_cast<Modal*>(self);
        modal->dispatched.push_back(m.message);
        if (m.message == kMsgApp + 1) modal->done = true;
    }
};

TEST(EventLoopTest, AModalLoopSeesItsEndAfterEachStepWhateverItWas) {
    VirtualLoop v;
    FakeSource x("x", v);
    v.loop.AddSource(x);
    Modal modal;
    v.loop.SetDispatcher(Modal::Dispatch, &modal);

    // Ended by an event handled inline: nothing after it runs, no wait.
    x.events = 1;
    x.onEvent = [&] { modal.done = true; };
    v.loop.Post(kWindow, kMsgApp, 0, 0);
    v.loop.RunModal([&] { return modal.done; });
    EXPECT_TRUE(modal.dispatched.empty());
    EXPECT_EQ(v.log, (Log{"x.one"}));

    // Ended by a message it dispatched: the one after it stays queued.
    modal.done = false;
    v.loop.Post(kWindow, kMsgApp + 1, 0, 0);
    v.loop.Post(kWindow, kMsgApp + 2, 0, 0);
    v.loop.RunModal([&] { return modal.done; });
    EXPECT_EQ(modal.dispatched, (std::vector<std::uint32_t>{kMsgApp, kMsgApp + 1}));
    Message msg;
    ASSERT_TRUE(v.loop.NextMessage(msg));
    EXPECT_EQ(msg.message, kMsgApp + 2);
}

TEST(EventLoopTest, AQuitEndsAModalLoopAndStaysForTheLoopOutside) {
    VirtualLoop v;
    Modal modal;
    v.loop.SetDispatcher(Modal::Dispatch, &modal);
    v.loop.Post(kWindow, kMsgApp, 0, 0);
    v.loop.PostQuit(4);
    v.loop.RunModal([&] { return modal.done; });
    EXPECT_EQ(modal.dispatched, (std::vector<std::uint32_t>{kMsgApp}));
    EXPECT_FALSE(modal.done);
    Message msg;
    EXPECT_FALSE(v.loop.NextMessage(msg));
    EXPECT_EQ(msg.wParam, 4u);
    EXPECT_TRUE(v.log.empty()) << "never waited";
}

// The program's own clock and poll(): a descriptor already readable ends
// the wait at once, with no timeout to wait out.
TEST(EventLoopTest, TheSystemWaitWakesForADescriptorThatIsReady) {
    const Fd ready(eventfd(1, EFD_CLOEXEC));
    ASSERT_GE(ready.get(), 0);
    struct Ready final : EventSource {
        EventLoop* loop = nullptr;
        int fd = -1;
        short seen = 0;
        int PollFds(pollfd* fds, int, std::uint64_t) override {
            fds[0] = {fd, POLLIN, 0};
            return 1;
        }
        void OnWake(const pollfd* fds, int) override {
            seen = fds[0].revents;
            loop->PostQuit(0);
        }
    } source;
    EventLoop loop([] { return Point{}; });
    source.loop = &loop;
    source.fd = ready.get();
    loop.AddSource(source);
    Message msg;
    EXPECT_FALSE(loop.NextMessage(msg));
    EXPECT_EQ(source.seen, POLLIN);
}

}  // namespace
}  // namespace wendrel::plat::lnx
