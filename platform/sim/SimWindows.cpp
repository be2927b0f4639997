// The simulated platform's windows: made, shown, hidden, moved, shaped and
// painted as the program asks, with activation and focus passed as a window
// system passes them; the hint window; and what a test reads of them.
#include <algorithm>
#include <string>

#include "platform/sim/SimPlatform.h"

namespace wendrel::sim {

namespace {

const char* KindName(plat::WindowKind k) {
    switch (k) {
    case plat::WindowKind::Application: return "app";
    case plat::WindowKind::Form: return "form";
    case plat::WindowKind::Utility: return "utility";
    }
    return "?";
}

// The right and bottom edges lie outside: a rectangle from 0 to 10 holds 9 but not 10, so two that
// touch never share a point, and an empty one holds none.
bool Inside(const Rect& r, Point p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

}  // namespace

// ---------------------------------------------------------------- windows

Handle SimPlatform::CreateNativeWindow(plat::WindowKind kind, const std::string& title, Rect bounds,
                                       const plat::FormStyle& style, Handle owner) {
    const Handle h = nextHandle_;
    // The counter only moves forward here, so a destroyed window's handle is not handed out again
    // to a new one.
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

void SimPlatform::DestroyNativeWindow(Handle window) {
    const auto it = windows_.find(window);
    if (it == windows_.end()) return;
    Log(std::string("destroy ") + KindName(it->second.kind));
    // Timers are keyed by a pair that starts with the window. erase returns the next element, so
    // the loop never steps from an erased one.
    for (auto t = timers_.begin(); t != timers_.end();) t = t->first.first == window ? timers_.erase(t) : std::next(t);
    // Messages still queued for the window go with it, so none is delivered later to a handle that
    // has no window.
    std::erase_if(queue_, [&](const Message& m) { return m.window == window; });
    if (focus_ == window) focus_ = 0;
    if (foreground_ == window) foreground_ = 0;
    if (pointerWindow_ == window) pointerWindow_ = 0;
    if (volumeWatcher_ == window) volumeWatcher_ = 0;
    if (wheelCapture_ == window) wheelCapture_ = 0;
    // Erased last, because the log line above still reads the kind through this iterator.
    windows_.erase(it);
}

void SimPlatform::Activate(Handle window) {
    // Focus is set even when the window is already in the foreground; only the activation messages
    // are skipped then.
    focus_ = window;
    if (foreground_ == window) return;
    const Handle old = foreground_;
    foreground_ = window;
    // Both fields already name the new window before anything is sent. Going from window 4 to 8, 4
    // gets kMsgActivate with 0 and then 8 gets it with 1. An old handle without a window, such as
    // 0, is passed over.
    if (windows_.count(old) != 0) Send(old, plat::kMsgActivate, 0, 0);
    Send(window, plat::kMsgActivate, 1, 0);
}

void SimPlatform::ShowNativeWindow(Handle window, plat::ShowCommand command) {
    const auto it = windows_.find(window);
    if (it == windows_.end()) return;
    SimWindow& w = it->second;
    const std::string name = KindName(w.kind);
    if (command == plat::ShowCommand::Hide) {
        // Hiding a hidden window stops here, so the log holds only real changes.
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
    // Activation does not depend on the window having been hidden: a Normal show of a visible
    // window logs no "show" but still activates it. Other commands show it without touching focus
    // or foreground.
    if (command == plat::ShowCommand::Normal) Activate(window);
}

void SimPlatform::CaptureWheel(Handle window) {
    const SimWindow* w = Window(window);
    // An unknown or hidden window cannot take the wheel, and hiding or destroying the holder gives
    // it up. A later capture simply replaces an earlier one.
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

bool SimPlatform::SetNativeWindowShape(Handle window, const plat::Shape* shape, bool) {
    const auto it = windows_.find(window);
    if (it == windows_.end()) return false;
    // The shape is copied, so the caller's may go away afterwards. Null removes it, and
    // WindowCovers then counts the whole bounds again.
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
        // Old pixels were laid out for another row width and cannot be kept, so the buffer starts
        // at zero and the changed area grows to the whole surface.
        w.pixels.assign(static_cast<std::size_t>(surface.width) * surface.height, 0);
        changed = {0, 0, surface.width, surface.height};
    }
    // The area is clipped to the surface: with width 100, -5 to 120 becomes 0 to 100. An area
    // wholly to the right, say 120 to 130, gives left 120 and right 100, and the left < right test
    // in the loop keeps std::copy from getting a reversed range.
    const std::int32_t left = std::max(changed.left, 0), right = std::min(changed.right, surface.width);
    for (std::int32_t y = std::max(changed.top, 0); y < std::min(changed.bottom, surface.height) && left < right; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(surface.width);
        std::copy(surface.pixels + row + left, surface.pixels + row + right,
                  w.pixels.begin() + static_cast<std::ptrdiff_t>(row + left));
    }
    ++w.presents;
    // Kept as the caller gave it, before clipping, unless a new size widened it to the whole
    // surface.
    w.presented = changed;
}

void SimPlatform::SetFocusWindow(Handle window) {
    if (windows_.count(window) == 0) return;
    Activate(window);
}

bool SimPlatform::MakeForegroundWindow(Handle window) {
    // refuseForeground lets a test play a system that denies the request. SetFocusWindow does not
    // look at it.
    if (refuseForeground || windows_.count(window) == 0) return false;
    Log(std::string("foreground ") + KindName(windows_.at(window).kind));
    Activate(window);
    return true;
}

void SimPlatform::ShowHintWindow(Point screenPos, const std::string& text) {
    hintVisible_ = true;
    hintText_ = text;
    hintPos_ = screenPos;
    Log("hint+");
}

void SimPlatform::HideHintWindow() {
    // Logged only when a hint was showing, whereas each ShowHintWindow call logs, even one that
    // replaces a visible hint.
    if (hintVisible_) Log("hint-");
    hintVisible_ = false;
}

// ------------------------------------------------------------ observation

const SimWindow* SimPlatform::Window(Handle h) const {
    // The pointer leads into windows_ itself, so it must not be kept past the window's
    // DestroyNativeWindow.
    const auto it = windows_.find(h);
    return it == windows_.end() ? nullptr : &it->second;
}

Handle SimPlatform::ApplicationWindow() const {
    // With several windows of the kind, the first in the map's order is returned; 0 means there is
    // none.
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
    const SimWindow* app = Window(ApplicationWindow());
    return app != nullptr && app->visible;
}

std::vector<Handle> SimPlatform::VisibleWindows() const {
    std::vector<Handle> v;
    for (const auto& [h, w] : windows_)
        if (w.visible) v.push_back(h);
    return v;
}

bool SimPlatform::WindowCovers(Handle h, Point screen) const {
    const SimWindow* w = Window(h);
    if (w == nullptr || !w->visible || !Inside(w->bounds, screen)) return false;
    if (!w->shape) return true;
    // Shape rectangles count from the window's top left corner: with bounds starting at (100, 50),
    // screen point (110, 55) is tested as (10, 5). A shape with no rectangles covers nothing.
    const Point c{screen.x - w->bounds.left, screen.y - w->bounds.top};
    return std::any_of(w->shape->rects.begin(), w->shape->rects.end(), [&](const Rect& r) { return Inside(r, c); });
}

std::optional<std::uint32_t> SimPlatform::WindowPixel(Handle h, Point c) const {
    const SimWindow* w = Window(h);
    // The point counts from the surface's corner, not the screen's, and is checked against the
    // size last presented, not against bounds.
    if (w == nullptr || c.x < 0 || c.y < 0 || c.x >= w->width || c.y >= w->height) return std::nullopt;
    // Pixels lie row by row: at width 10, point (3, 2) is element 23.
    return w->pixels[static_cast<std::size_t>(c.y) * w->width + c.x];
}

}  // namespace wendrel::sim
