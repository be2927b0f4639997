/*
 * Drives a simulated desktop through one queue and a virtual clock. Wait hands out queued messages
 * first, and moves the clock to the next scripted event or timer when the queue is empty.
 * NextMessage and ModalLoop both draw from Wait, so menus and message boxes keep the program
 * running while they are open. User input and outside changes become posted messages that Dispatch
 * later carries to the program's dispatcher, while activation changes are sent to it directly.
 * Effects are logged in order, and the dispatcher must be set before window messages can reach the
 * program.
 */
#include "platform/sim/SimPlatform.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace wendrel::sim {

namespace {

// The returned words become part of the effects log lines, so changing one changes what a reader
// of the log must match. A value outside the three kinds falls through to "?".
const char* KindName(plat::WindowKind k) {
    switch (k) {
    case plat::WindowKind::Application: return "app";
    case plat::WindowKind::Form: return "form";
    case plat::WindowKind::Utility: return "utility";
    }
    return "?";
}

// Left and top edges belong to the rectangle, right and bottom do not: with left 5 and right 15, x
// from 5 to 14 is inside. An empty rectangle contains nothing, and two adjoining ones never share
// a point.
bool Inside(const Rect& r, Point p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

}  // namespace

SimPlatform::SimPlatform() = default;
SimPlatform::~SimPlatform() = default;

// ------------------------------------------------------------------ script

void SimPlatform::At(std::uint64_t t, std::function<void()> fn) {
    // A time already past is raised to the present, so a script can't pull the clock back. The
    // sequence number keeps events of equal time in the order they were given.
    script_.push_back({std::max(t, now_), seq_++, std::move(fn)});
}

// Each pass either returns or makes one due event happen and looks again, since that event may
// have posted a message, quit, or changed the script and timers.
bool SimPlatform::Wait(Message& msg) {
    for (;;) {
        // Queued messages come before quit and before any step of time, so the clock stands still
        // until the program has worked through what is pending.
        if (!queue_.empty()) {
            msg = queue_.front();
            queue_.pop_front();
            return true;
        }
        // The flag is left set, so each later call with an empty queue yields quit again. That
        // lets a nested modal loop and then the outer loop both see it.
        if (quitPosted_) {
            msg = Message{0, plat::kMsgQuit, 0, 0, static_cast<std::uint32_t>(now_), cursor_};
            return true;
        }
        constexpr auto kNever = std::numeric_limits<std::uint64_t>::max();
        // The vector is unsorted, so the earliest event is searched for on each pass; the sequence
        // number decides between equal times.
        auto script = std::min_element(script_.begin(), script_.end(), [](const Scripted& a, const Scripted& b) {
            return a.time != b.time ? a.time < b.time : a.seq < b.seq;
        });
        const std::uint64_t scriptDue = script == script_.end() ? kNever : script->time;
        // When several timers share a due time, the first in map order wins, which is the lowest
        // window handle and then the lowest id.
        auto timer = std::min_element(timers_.begin(), timers_.end(),
                                      [](const auto& a, const auto& b) { return a.second.due < b.second.due; });
        const std::uint64_t timerDue = timer == timers_.end() ? kNever : timer->second.due;
        const std::uint64_t due = std::min(scriptDue, timerDue);
        // An event exactly at the horizon still runs. Later ones stay stored, so the loop can go
        // on if the horizon is raised: with the horizon at 500, an event due at 501 waits and the
        // clock stops at 500.
        if (due == kNever || due > horizon_) {
            now_ = std::max(now_, horizon_);
            return false;
        }
        now_ = std::max(now_, due);
        // On a tie the scripted event goes first, so it can still stop a timer due at the same
        // moment before that timer posts its tick.
        if (scriptDue <= timerDue) {
            // The function is moved out and its entry erased before the call, because it may call
            // At, which can reallocate the vector and leave the iterator dangling.
            auto fn = std::move(script->fn);
            script_.erase(script);
            fn();
        } else {
            // Like WM_TIMER: made when the queue is empty, the next interval
            // counted from now.
            timer->second.due = now_ + timer->second.interval;
            // The callback travels in lParam as an integer, and Dispatch turns it back into a
            // function pointer. A timer without one leaves lParam zero and goes to the dispatcher.
            Post(timer->first.first, plat::kMsgTimer, timer->first.second,
                 static_cast<std::intptr_t>(reinterpret_cast<std::uintptr_t>(timer->second.proc)));
        }
    }
}

// ------------------------------------------------------------- user input

Handle SimPlatform::WindowUnderPointer() const {
    // The map is ordered by handle and handles grow, so where forms overlap the one created first
    // is found.
    for (const auto& [h, w] : windows_)
        if (w.kind == plat::WindowKind::Form && WindowCovers(h, cursor_)) return h;
    return 0;
}

// The cursor is set first because both the search for the window and the stamp put on posted
// messages read it.
void SimPlatform::MovePointer(Point p) {
    cursor_ = p;
    const Handle under = WindowUnderPointer();
    // Leave is queued before the move to the new window, so a handler sees the pointer go out of
    // one form before it enters the next. Moving within one form posts no leave.
    if (pointerWindow_ != 0 && pointerWindow_ != under) Post(pointerWindow_, plat::kMsgMouseLeave, 0, 0);
    pointerWindow_ = under;
    if (under != 0) {
        const Rect& b = windows_.at(under).bounds;
        // Coordinates are relative to the form's bounds: a pointer at 410,320 over a form at
        // 400,300 arrives as 10,20. Of the modifier keys, just Shift and Control are passed on.
        Post(under, plat::kMsgMouseMove, modifierKeys_ & (plat::kKeyShift | plat::kKeyControl),
             plat::PackPoint(p.x - b.left, p.y - b.top));
    }
}

// Input goes to the first icon in the list, the one added earliest of those still there. Without
// an icon nothing is posted.
void SimPlatform::TrayNotify(std::uint32_t mouseMessage) {
    if (trayIcons_.empty()) return;
    const SimTrayIcon& icon = trayIcons_.front();
    Post(icon.window, plat::kMsgTrayIcon, icon.id, static_cast<std::intptr_t>(mouseMessage));
}

// The point travels with the message itself; the simulated cursor does not move.
void SimPlatform::HostActivate(Point at) {
    if (trayIcons_.empty()) return;
    const SimTrayIcon& icon = trayIcons_.front();
    PostAt(icon.window, plat::kMsgTrayIcon, icon.id, plat::kTrayHostActivate, at);
}

void SimPlatform::HostMenu(Point at, const std::string& chosen) {
    if (trayIcons_.empty()) return;
    // A choice left over from an earlier call is cleared first. If the caption matches no entry it
    // stays zero, and TrackMenu then opens the program's own menu.
    hostMenuChoice_ = 0;
    // The caption is looked up in the entries last given to TraySetMenu. Command 0 is skipped
    // since zero stands for no choice.
    for (const auto& e : trayMenu_)
        if (e.command != 0 && e.caption == chosen) hostMenuChoice_ = e.command;
    const SimTrayIcon& icon = trayIcons_.front();
    PostAt(icon.window, plat::kMsgTrayIcon, icon.id, plat::kTrayHostMenu, at);
}

void SimPlatform::HostScroll(std::int32_t delta, Point at) {
    if (trayIcons_.empty()) return;
    const SimTrayIcon& icon = trayIcons_.front();
    // The wheel distance and the icon id share wParam, so a receiver has to unpack the id here
    // instead of comparing wParam with it directly.
    PostAt(icon.window, plat::kMsgTrayIcon, plat::PackWheel(delta, icon.id), plat::kTrayHostScroll, at);
}

// The pointer must move first: the tray message is stamped with the cursor position, and a form
// being left hears of it before the tray does.
void SimPlatform::HoverTray(Point p) {
    MovePointer(p);
    TrayNotify(plat::kMsgMouseMove);
}

void SimPlatform::Wheel(std::int32_t delta) {
    const auto it = windows_.find(focus_);
    if (it == windows_.end() || !it->second.visible) return;  // the wheel goes to some other program
    // The position is in screen coordinates, unlike the client coordinates of a mouse move.
    Post(focus_, plat::kMsgMouseWheel, plat::PackWheel(delta), plat::PackPoint(cursor_.x, cursor_.y));
}

// Modifiers must match exactly, so a key held with Control does not answer to Control and Shift
// together. GrabHotKey refuses a combination already in the list, so at most one entry can match.
void SimPlatform::PressHotKey(std::uint32_t modifiers, std::uint32_t key) {
    for (const HotKey& k : hotKeys_)
        if (k.modifiers == modifiers && k.key == key) {
            Post(k.window, plat::kMsgHotKey, static_cast<std::uintptr_t>(k.id), 0);
            return;
        }
}

void SimPlatform::RequestClose(Handle window) { Post(window, plat::kMsgClose, 0, 0); }

// Records the answer and wakes the loop; TrackMenu itself returns later, once its loop checks
// again. An unknown caption leaves the menu open and returns false.
bool SimPlatform::ChooseMenuItem(const std::string& caption) {
    if (openMenus_.empty()) return false;
    SimMenu& m = menus_[openMenus_.back()];
    for (const auto& e : m.entries)
        if (e.command != 0 && e.caption == caption) {
            m.result = e.command;
            WakeModalLoop();
            return true;
        }
    return false;
}

// Zero is stored as a real result, which ends the loop just as a command does; an empty result
// would mean the menu is still open.
bool SimPlatform::DismissMenu() {
    if (openMenus_.empty()) return false;
    menus_[openMenus_.back()].result = 0;
    WakeModalLoop();
    return true;
}

bool SimPlatform::CloseMessageBox() {
    if (openBoxes_.empty()) return false;
    boxes_[openBoxes_.back()].closed = true;
    WakeModalLoop();
    return true;
}

void SimPlatform::WakeModalLoop() {
    // The click that answers a menu or a box is input the modal loop takes
    // at once; without a message it would wait for the next timer or
    // scripted event and close late.  Message 0 goes to no window.
    Post(0, 0, 0, 0);
}

void SimPlatform::RestartTrayHost() {
    std::set<Handle> owners;
    for (const auto& i : trayIcons_) owners.insert(i.window);
    // TrayAdd refuses a window and id already listed, so the icons have to go before a program can
    // add them again.
    trayIcons_.clear();
    Log("tray host restarted");
    for (const auto& [h, w] : windows_)
        if (w.kind != plat::WindowKind::Form) Post(h, plat::kMsgTrayRestarted, 0, 0);
}

// ------------------------------------------------------------ observation

const SimWindow* SimPlatform::Window(Handle h) const {
    const auto it = windows_.find(h);
    return it == windows_.end() ? nullptr : &it->second;
}

Handle SimPlatform::ApplicationWindow() const {
    for (const auto& [h, w] : windows_)
        if (w.kind == plat::WindowKind::Application) return h;
    return 0;
}

Handle SimPlatform::FormWindow() const {
    for (const auto& [h, w] : windows_)
        if (w.kind == plat::WindowKind::Form) return h;
    return 0;
}

bool SimPlatform::TaskbarButtonVisible() const {
    // With no application window the handle is 0, which Window turns into null, so the answer is
    // false.
    const SimWindow* app = Window(ApplicationWindow());
    return app != nullptr && app->visible;
}

std::vector<Handle> SimPlatform::VisibleWindows() const {
    std::vector<Handle> v;
    for (const auto& [h, w] : windows_)
        if (w.visible) v.push_back(h);
    return v;
}

// A window without a shape covers its whole bounds; one whose shape has no rectangles covers
// nothing.
bool SimPlatform::WindowCovers(Handle h, Point screen) const {
    const SimWindow* w = Window(h);
    if (w == nullptr || !w->visible || !Inside(w->bounds, screen)) return false;
    if (!w->shape) return true;
    // Shape rectangles are relative to the window's corner: for bounds starting at 100,50 the
    // screen point 110,55 is tested as 10,5.
    const Point c{screen.x - w->bounds.left, screen.y - w->bounds.top};
    return std::any_of(w->shape->rects.begin(), w->shape->rects.end(), [&](const Rect& r) { return Inside(r, c); });
}

std::optional<std::uint32_t> SimPlatform::WindowPixel(Handle h, Point c) const {
    const SimWindow* w = Window(h);
    // Width and height are those of the last presented surface, not of the bounds. Before the
    // first Present both are zero, so no point has a pixel.
    if (w == nullptr || c.x < 0 || c.y < 0 || c.x >= w->width || c.y >= w->height) return std::nullopt;
    return w->pixels[static_cast<std::size_t>(c.y) * w->width + c.x];
}

std::map<std::int32_t, std::pair<std::uint32_t, std::uint32_t>> SimPlatform::HotKeysOf(Handle h) const {
    std::map<std::int32_t, std::pair<std::uint32_t, std::uint32_t>> m;
    // Keying by id loses nothing, because GrabHotKey refuses a second key under the same window
    // and id.
    for (const HotKey& k : hotKeys_)
        if (k.window == h) m[k.id] = {k.modifiers, k.key};
    return m;
}

int SimPlatform::OpenMenus() const { return static_cast<int>(openMenus_.size()); }
int SimPlatform::OpenMessageBoxes() const { return static_cast<int>(openBoxes_.size()); }

// ------------------------------------------------------------ the loop

void SimPlatform::SetDispatcher(Dispatcher dispatcher, void* context) {
    dispatcher_ = dispatcher;
    context_ = context;
}

// False means either quit or that nothing more is due before the horizon; on quit the message has
// still been filled in.
bool SimPlatform::NextMessage(Message& msg) {
    if (!Wait(msg)) return false;
    return msg.message != plat::kMsgQuit;
}

void SimPlatform::Dispatch(const Message& msg) {
    // A timer with its own callback bypasses the dispatcher, so it works even when none is set.
    if (msg.message == plat::kMsgTimer && msg.lParam != 0) {
        auto proc = reinterpret_cast<plat::TimerProc>(static_cast<std::uintptr_t>(msg.lParam));
        proc(msg.window, plat::kMsgTimer, msg.wParam, msg.time);
        return;
    }
    // Messages for handles not in the window map are dropped here, including the zero message that
    // WakeModalLoop posts.
    if (dispatcher_ != nullptr && windows_.count(msg.window) != 0) dispatcher_(context_, msg);
}

// Sets a flag instead of queueing a message, so messages already waiting are still handed out
// before quit. The exit code is not kept.
void SimPlatform::PostQuit(int) {
    quitPosted_ = true;
    Log("quit");
}

// Stamps time and cursor as they are now, not as they will be at dispatch. The time is the low 32
// bits of the clock, so it wraps as a tick count does.
void SimPlatform::Post(Handle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    queue_.push_back({window, message, wParam, lParam, static_cast<std::uint32_t>(now_), cursor_});
}

void SimPlatform::PostAt(Handle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam, Point at) {
    queue_.push_back({window, message, wParam, lParam, static_cast<std::uint32_t>(now_), at});
}

// Runs the handler before returning, ahead of anything queued. The handler may call back into the
// platform, so state has to be consistent before this is called.
void SimPlatform::Send(Handle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    if (dispatcher_ != nullptr)
        dispatcher_(context_, {window, message, wParam, lParam, static_cast<std::uint32_t>(now_), cursor_});
}

// The condition is checked again only after a message has been dispatched, which is why an answer
// needs WakeModalLoop. On quit or at the horizon it returns with the condition still false, and
// the caller must settle the result itself.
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

// ---------------------------------------------------------------- windows

Handle SimPlatform::CreateNativeWindow(plat::WindowKind kind, const std::string& title, Rect bounds,
                                       const plat::FormStyle& style, Handle owner) {
    const Handle h = nextHandle_;
    // Handles only grow, so a destroyed window's handle does not come back for a new one and a
    // stale handle finds nothing.
    nextHandle_ += 4;
    SimWindow& w = windows_[h];
    w.kind = kind;
    w.title = title;
    w.bounds = bounds;
    w.style = style;
    w.owner = owner;
    Log(std::string("create ") + KindName(kind));
    return h;
}

// Takes the window's timers, queued messages and roles with it, so nothing waiting can be
// dispatched to it afterwards. Unknown handles are ignored, and no activation message is sent.
void SimPlatform::DestroyNativeWindow(Handle window) {
    const auto it = windows_.find(window);
    if (it == windows_.end()) return;
    Log(std::string("destroy ") + KindName(it->second.kind));
    for (auto t = timers_.begin(); t != timers_.end();) t = t->first.first == window ? timers_.erase(t) : std::next(t);
    // A queued timer tick may carry a callback, which Dispatch would call without looking for the
    // window, so the queue has to be purged too.
    std::erase_if(queue_, [&](const Message& m) { return m.window == window; });
    if (focus_ == window) focus_ = 0;
    if (foreground_ == window) foreground_ = 0;
    if (pointerWindow_ == window) pointerWindow_ = 0;
    if (volumeWatcher_ == window) volumeWatcher_ = 0;
    if (wheelCapture_ == window) wheelCapture_ = 0;
    windows_.erase(it);
}

// Focus moves even if the window is already in front, but activation messages go out just on a
// real change. Callers check that the window exists.
void SimPlatform::Activate(Handle window) {
    focus_ = window;
    if (foreground_ == window) return;
    const Handle old = foreground_;
    // Set before the messages are sent, so a handler asking for the foreground window sees the new
    // one, and activating the same window again from a handler sends nothing more.
    foreground_ = window;
    // The old handle may be 0, when no window of ours was in front, so it is looked up before it
    // is told.
    if (windows_.count(old) != 0) Send(old, plat::kMsgActivate, 0, 0);
    Send(window, plat::kMsgActivate, 1, 0);
}

void SimPlatform::ShowNativeWindow(Handle window, plat::ShowCommand command) {
    const auto it = windows_.find(window);
    if (it == windows_.end()) return;
    SimWindow& w = it->second;
    const std::string name = KindName(w.kind);
    // Hiding gives up focus, foreground, pointer and wheel without sending any message. Hiding a
    // hidden window changes and logs nothing.
    if (command == plat::ShowCommand::Hide) {
        if (!w.visible) return;
        w.visible = false;
        Log("hide " + name);
        if (focus_ == window) focus_ = 0;
        if (foreground_ == window) foreground_ = 0;  // activation passes to another program
        if (pointerWindow_ == window) pointerWindow_ = 0;
        if (wheelCapture_ == window) {
            wheelCapture_ = 0;
            Log("wheel released");
        }
        return;
    }
    if (!w.visible) {
        w.visible = true;
        Log("show " + name);
    }
    // Activation comes last, so handlers already find the window visible. Other show commands
    // leave focus and foreground alone.
    if (command == plat::ShowCommand::Normal) Activate(window);
}

// A hidden or unknown window is ignored and the previous holder keeps the wheel. Hiding or
// destroying the holder releases it.
void SimPlatform::CaptureWheel(Handle window) {
    const SimWindow* w = Window(window);
    if (w == nullptr || !w->visible) return;
    wheelCapture_ = window;
    Log("wheel captured");
}

bool SimPlatform::IsNativeWindowVisible(Handle window) {
    const SimWindow* w = Window(window);
    return w != nullptr && w->visible;
}

void SimPlatform::SetNativeWindowBounds(Handle window, Rect bounds) {
    const auto it = windows_.find(window);
    if (it != windows_.end()) it->second.bounds = bounds;
}

void SimPlatform::SetNativeWindowTitle(Handle window, const std::string& title) {
    const auto it = windows_.find(window);
    if (it != windows_.end()) it->second.title = title;
}

// A null shape makes the window a full rectangle again, which differs from a shape with no
// rectangles.
bool SimPlatform::SetNativeWindowShape(Handle window, const plat::Shape* shape, bool) {
    const auto it = windows_.find(window);
    if (it == windows_.end()) return false;
    if (shape != nullptr)
        it->second.shape = *shape;
    else
        it->second.shape.reset();
    Log("shape form");
    return true;
}

void SimPlatform::Present(Handle window, const plat::PixelView& surface, Rect changed) {
    const auto it = windows_.find(window);
    if (it == windows_.end() || surface.pixels == nullptr) return;
    SimWindow& w = it->second;
    // Like a real screen, only the area said to have changed is taken; the
    // rest shows what it showed before, so a change left unsaid shows in
    // the pixels the tests read.
    if (w.width != surface.width || w.height != surface.height) {
        w.width = surface.width;
        w.height = surface.height;
        // After a size change the old rows no longer line up, so the buffer is cleared and the
        // whole surface is taken, whatever area the caller named.
        w.pixels.assign(static_cast<std::size_t>(surface.width) * surface.height, 0);
        changed = {0, 0, surface.width, surface.height};
    }
    // The area is clipped to the surface so the copy can't run outside either buffer: columns -5
    // to 50 on a surface 40 wide become 0 to 40. If nothing is left, no row is copied but the call
    // still counts as a present.
    const std::int32_t left = std::max(changed.left, 0), right = std::min(changed.right, surface.width);
    for (std::int32_t y = std::max(changed.top, 0); y < std::min(changed.bottom, surface.height) && left < right; ++y) {
        // Rows follow each other without padding, so row 3 of a surface 40 wide starts at pixel
        // 120.
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(surface.width);
        std::copy(surface.pixels + row + left, surface.pixels + row + right,
                  w.pixels.begin() + static_cast<std::ptrdiff_t>(row + left));
    }
    ++w.presents;
}

// Goes through Activate, so taking the focus also brings the window to the foreground;
// refuseForeground has no say here.
void SimPlatform::SetFocusWindow(Handle window) {
    if (windows_.count(window) == 0) return;
    Activate(window);
}

bool SimPlatform::MakeForegroundWindow(Handle window) {
    if (refuseForeground || windows_.count(window) == 0) return false;
    Log(std::string("foreground ") + KindName(windows_.at(window).kind));
    Activate(window);
    return true;
}

// ----------------------------------------------------------------- timers

bool SimPlatform::StartTimer(Handle window, std::uintptr_t id, std::uint32_t intervalMs, plat::TimerProc proc) {
    if (refuseTimers || windows_.count(window) == 0) return false;
    // Starting a timer under an id in use replaces it, and a tick the old one had queued must go,
    // or the new timer would seem to fire at once.
    std::erase_if(
        queue_, [&](const Message& m) { return m.window == window && m.message == plat::kMsgTimer && m.wParam == id; });
    // The first tick lies at least one step ahead even for interval 0. At time 1000 an interval of
    // 200 gives a due time of 1200.
    timers_[{window, id}] = SimTimer{intervalMs, now_ + std::max<std::uint32_t>(intervalMs, 1), proc};
    Log("timer+ " + std::to_string(id));
    return true;
}

bool SimPlatform::StopTimer(Handle window, std::uintptr_t id) {
    // Queued ticks are removed before the timer is looked up, so even a call that returns false
    // leaves none for this id.
    std::erase_if(
        queue_, [&](const Message& m) { return m.window == window && m.message == plat::kMsgTimer && m.wParam == id; });
    if (timers_.erase({window, id}) == 0) return false;
    Log("timer- " + std::to_string(id));
    return true;
}

// --------------------------------------------------------------- hot keys

bool SimPlatform::GrabHotKey(Handle window, std::int32_t id, std::uint32_t modifiers, std::uint32_t key) {
    // Refused if another program holds the combination, if any window here holds it, or if this
    // window already uses the id. To change a key under the same id, release it first.
    const bool taken = hotKeysHeldElsewhere.count({modifiers, key}) != 0 ||
                       std::any_of(hotKeys_.begin(), hotKeys_.end(), [&](const HotKey& k) {
                           return (k.modifiers == modifiers && k.key == key) || (k.window == window && k.id == id);
                       });
    // Logged before the return so a refused attempt shows in the effects as well.
    Log("hotkey+ " + std::to_string(id) + (taken ? " refused" : ""));
    if (taken) return false;
    hotKeys_.push_back({window, id, modifiers, key});
    return true;
}

bool SimPlatform::ReleaseHotKey(Handle window, std::int32_t id) {
    const auto n = std::erase_if(hotKeys_, [&](const HotKey& k) { return k.window == window && k.id == id; });
    Log("hotkey- " + std::to_string(id));
    return n != 0;
}

// ------------------------------------------------------------------- tray

bool SimPlatform::TrayAdd(Handle window, std::uint32_t id, const plat::IconImage& icon, const std::string& tip) {
    for (const auto& i : trayIcons_)
        if (i.window == window && i.id == id) return false;
    trayIcons_.push_back({window, id, tip, icon});
    Log("tray+");
    return true;
}

// Changes an existing icon in place, so it keeps its position in the list. It adds nothing when
// the icon is missing and writes no log line.
bool SimPlatform::TrayModify(Handle window, std::uint32_t id, const plat::IconImage& icon, const std::string& tip) {
    for (auto& i : trayIcons_)
        if (i.window == window && i.id == id) {
            i.icon = icon;
            i.tip = tip;
            return true;
        }
    return false;
}

bool SimPlatform::TrayRemove(Handle window, std::uint32_t id) {
    const auto n = std::erase_if(trayIcons_, [&](const SimTrayIcon& i) { return i.window == window && i.id == id; });
    if (n != 0) Log("tray-");
    return n != 0;
}

void SimPlatform::ShowHintWindow(Point screenPos, const std::string& text) {
    hintVisible_ = true;
    hintText_ = text;
    hintPos_ = screenPos;
    Log("hint+");
}

// Safe to call repeatedly: the log line appears just when a hint was showing. The text and
// position stay readable afterwards.
void SimPlatform::HideHintWindow() {
    if (hintVisible_) Log("hint-");
    hintVisible_ = false;
}

// ------------------------------------------------------------ modal loops

void SimPlatform::TraySetMenu(Handle, std::uint32_t, const std::vector<plat::MenuEntry>& entries) {
    trayMenu_ = entries;
}

std::uint32_t SimPlatform::TrackMenu(Handle owner, const std::vector<plat::MenuEntry>& entries, Point at) {
    // The exchange consumes the choice, so it answers one call and the next opens a menu as usual.
    // A command missing from the entries passed here gives 0.
    if (const std::uint32_t chosen = std::exchange(hostMenuChoice_, 0); chosen != 0) {
        // Chosen already in the host's menu: answered at once, nothing shown.
        Log("host menu choice");
        return std::any_of(entries.begin(), entries.end(),
                           [&](const plat::MenuEntry& e) { return e.command == chosen; })
                   ? chosen
                   : 0;
    }
    // An index is kept instead of a reference, because a handler run by the loop may open another
    // menu and make the vector reallocate.
    const std::size_t index = menus_.size();
    menus_.push_back({entries, at, owner, std::nullopt});
    openMenus_.push_back(index);
    Log("menu open");
    ModalLoop([&] { return menus_[index].result.has_value(); });
    // A menu opened inside this loop has returned by now, so the last entry is this one.
    openMenus_.pop_back();
    // Quit or the horizon can end the loop with no answer; that counts as dismissed, and 0 is
    // written back so the record shows the menu closed.
    const std::uint32_t result = menus_[index].result.value_or(0);
    menus_[index].result = result;
    Log("menu closed");
    return result;
}

// Blocks in a modal loop like TrackMenu, with the same index for the same reason. The flags are
// recorded but don't affect the result.
int SimPlatform::ShowMessageBox(Handle owner, const std::string& text, const std::string& caption,
                                std::uint32_t flags) {
    const std::size_t index = boxes_.size();
    boxes_.push_back({owner, text, caption, flags, false});
    openBoxes_.push_back(index);
    Log("message box open");
    ModalLoop([&] { return boxes_[index].closed; });
    openBoxes_.pop_back();
    // Needed when quit or the horizon ended the loop, since CloseMessageBox has not set it then.
    boxes_[index].closed = true;
    Log("message box closed");
    return 1;  // IDOK
}

// The request is recorded before the refusal is applied, so refused attempts can be read too.
bool SimPlatform::ShellOpen(Handle, const std::string& verb, const std::string& file) {
    shellOpens.emplace_back(verb, file);
    Log("shell " + verb + " " + file);
    return !refuseShellOpen;
}

// ----------------------------------------------------------------- volume

bool SimPlatform::VolumeRead(plat::VolumeLevel& level) {
    ++volumeReads;
    Log("volume read");
    if (failVolumeRead) return false;
    level.word = deviceVolume;
    level.aboveFull = deviceAboveFull;
    return true;
}

bool SimPlatform::VolumeWrite(std::uint32_t word) {
    // Holds each attempted word, including those the device then refuses.
    volumeWrites.push_back(word);
    Log("volume write");
    if (failVolumeWrite) return false;
    deviceVolume = word;
    deviceAboveFull = false;
    // The watcher also hears of the program's own writes. The message is queued, so its handler
    // runs after this call has returned, and it carries no level, which has to be read anew.
    if (volumeWatcher_ != 0) Post(volumeWatcher_, plat::kMsgVolumeChanged, 0, 0);
    return true;
}

// Bypasses volumeWrites, so a level set from outside is not mistaken for one the program wrote.
void SimPlatform::SetVolumeFromOutside(std::uint32_t word, bool aboveFull) {
    deviceVolume = word;
    deviceAboveFull = aboveFull;
    Log("volume set from outside");
    if (volumeWatcher_ != 0) Post(volumeWatcher_, plat::kMsgVolumeChanged, 0, 0);
}

// Reaches the watcher as the same message as a level change; the switch count and the log line
// tell the two apart.
void SimPlatform::SwitchDefaultDevice(std::uint32_t word, bool aboveFull) {
    ++defaultDeviceSwitches;
    deviceVolume = word;
    deviceAboveFull = aboveFull;
    Log("default device switched");
    if (volumeWatcher_ != 0) Post(volumeWatcher_, plat::kMsgVolumeChanged, 0, 0);
}

}  // namespace wendrel::sim
