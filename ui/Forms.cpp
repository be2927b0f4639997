/*
 * Runs the message loop and the forms it feeds. Run takes a message from the platform, offers it
 * to the hooks and dispatches it; DispatchThunk then finds the receiver in windows_ by its handle
 * and calls its WndProc. A form keeps its picture in surface_: controls draw there, and Present
 * hands the changed part to the native window. Mouse moves also drive the hint, whose one state in
 * the application is shared by the forms. Forms reach the platform through the global Application,
 * so it must exist before a form asks for its window.
 */
#include "ui/Forms.h"

#include <algorithm>

#include "ui/AppEvents.h"

namespace wendrel::ui {

TApplication* Application = nullptr;

namespace {

// Both hint timers run on the application window, and these ids tell them apart in its WndProc.
constexpr std::uintptr_t kHintPauseTimer = 0x4850;
constexpr std::uintptr_t kHintHideTimer = 0x4851;

TShiftState ShiftFromKeys(std::uintptr_t keys) {
    TShiftState s;
    if (keys & plat::kKeyShift) s.insert(ssShift);
    if (keys & plat::kKeyControl) s.insert(ssCtrl);
    if (keys & plat::kKeyAlt) s.insert(ssAlt);
    return s;
}

// An empty rectangle, judged by its width, adds nothing: {0, 0, 0, 0} with {10, 10, 20, 20} gives
// the second, where plain minimums would stretch it to the corner.
TRect Union(const TRect& a, const TRect& b) {
    if (a.right <= a.left) return b;
    if (b.right <= b.left) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

}  // namespace

// ---------------------------------------------------------------- TForm

TForm::TForm(TComponent* owner) : TComponent(owner) {}

// The base destructor would free the components only after controls_ is gone, yet a dying control
// still takes itself out of that list.
TForm::~TForm() {
    // Components first: they may still talk to the window while they go.
    DestroyComponents();
    if (Application != nullptr && handle_ != 0) {
        // Unregistered first, so a message sent while the window is being destroyed no longer
        // reaches this object.
        Application->UnregisterWindow(handle_);
        Application->Platform().DestroyNativeWindow(handle_);
    }
}

void TForm::SetBounds(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) {
    const bool resized = width != width_ || height != height_;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    if (handle_ != 0)
        Application->Platform().SetNativeWindowBounds(handle_, {left_, top_, left_ + width_, top_ + height_});
    if (!resized) return;
    if (HasState(csLoading) || creating_) {
        // A form being made gets its pixels once it has its size: the size
        // it is described with is seldom the one it is shown at, and a
        // buffer of the first would stay behind in the heap.
        surfacePending_ = true;
        AlignControls();
        return;
    }
    // The new buffer starts out blank, so the controls are aligned to the new size and then
    // everything is painted again.
    surface_.SetSize(width_, height_);
    AlignControls();
    PaintWindow();
}

plat::Handle TForm::Handle() {
    if (handle_ == 0) {
        // The window takes its caption, style and opacity from the fields as they stand at this
        // first call.
        plat::FormStyle style;
        style.topmost = FormStyle == fsStayOnTop;
        style.layered = AlphaBlend;
        style.opacity = AlphaBlend ? AlphaBlendValue : 255;
        auto& p = Application->Platform();
        handle_ = p.CreateNativeWindow(plat::WindowKind::Form, Caption, {left_, top_, left_ + width_, top_ + height_},
                                       style, Application->Handle());
        Application->RegisterWindow(handle_, this);
        Present({0, 0, width_, height_});
    }
    return handle_;
}

void TForm::Show() {
    auto& p = Application->Platform();
    if (visible_) {
        p.ShowNativeWindow(Handle(), plat::ShowCommand::Normal);
        return;
    }
    Application->ShowApplicationWindow();
    // OnShow still sees Visible() as false, and what it changes is in place before the window is
    // shown.
    if (OnShow) OnShow(this);
    visible_ = true;
    p.ShowNativeWindow(Handle(), plat::ShowCommand::Normal);
}

void TForm::Hide() {
    if (!visible_) return;
    visible_ = false;
    Application->CancelHint();
    if (handle_ != 0) Application->Platform().ShowNativeWindow(handle_, plat::ShowCommand::Hide);
}

void TForm::Close() {
    if (Application->MainForm() == this)
        Application->Terminate();
    else
        Hide();
}

void TForm::AfterConstruction() {
    // csLoading is already cleared by now, so this flag keeps SetBounds from allocating pixels
    // during OnCreate. A form described as 400 wide and cut to 300 there gets one buffer, 300
    // wide, unless something paints it earlier.
    creating_ = true;
    if (OnCreate) OnCreate(this);
    creating_ = false;
    if (surfacePending_) PaintWindow();
}

void TForm::SurfaceChanged(const TRect& r) {
    // During PaintWindow the controls' changes are only collected; presenting each one would put a
    // half-painted form on the screen.
    if (paintDepth_ > 0)
        pendingChange_ = Union(pendingChange_, r);
    else
        Present(r);
}

void TForm::Present(const TRect& changed) {
    if (surfacePending_) {
        PaintWindow();  // presents it all
        return;
    }
    if (handle_ != 0 && changed.right > changed.left)
        Application->Platform().Present(handle_, surface_.View(), changed);
}

void TForm::PaintWindow() {
    if (surfacePending_) {
        // Cleared before the controls paint: HasSurface() must be true for their canvases to draw,
        // and Present would otherwise call back here without end.
        surfacePending_ = false;
        surface_.SetSize(width_, height_);
    }
    ++paintDepth_;
    TCanvas background;
    background.Attach(&surface_, {0, 0}, {0, 0, width_, height_});
    background.Brush.Color = Color;
    background.FillRect({0, 0, width_, height_});
    for (TControl* c : controls_)
        if (c->Visible) c->Paint();
    --paintDepth_;
    // The collected changes can be dropped, since the next line presents the whole form.
    pendingChange_ = {};
    Present({0, 0, width_, height_});
}

void TForm::InsertControl(TControl* c) {
    // Appended last, the control is painted over the others and is the first that ControlAt tries.
    controls_.push_back(c);
    AlignControls();
}

void TForm::RemoveControl(TControl* c) {
    controls_.erase(std::remove(controls_.begin(), controls_.end(), c), controls_.end());
    // The application holds a bare pointer to the hinted control and reads its text when the pause
    // ends, so the hint is dropped before the control can be freed.
    if (Application != nullptr) Application->CancelHint();
}

void TForm::AlignControls() {
    for (TControl* c : controls_) {
        switch (c->Align()) {
        case alLeft: c->SetBounds(0, 0, c->Width(), height_); break;
        case alClient: c->SetBounds(0, 0, width_, height_); break;
        default: break;
        }
    }
}

TControl* TForm::ControlAt(TPoint p) const {
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        const TControl* c = *it;
        const TRect r = c->BoundsRect();
        // Right and bottom edges are outside: a control with Left 10 and Width 5 covers columns 10
        // to 14.
        if (c->Visible && p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) return *it;
    }
    return nullptr;
}

void TForm::MouseWheel(std::int32_t delta, TPoint screenPos) {
    // Whole notches raise one event each; a fine-resolution wheel's
    // remainder waits for the next message.
    wheelAccumulator_ += delta;
    const TShiftState shift;
    // Two messages of 80 raise one event: the first leaves 80, the second makes 160, and 40
    // remains. A single delta of -240 raises OnMouseWheelDown twice. The notch is taken off before
    // the handler runs, so a handler that feeds in more wheel input does not count it again.
    while (wheelAccumulator_ >= 120 || wheelAccumulator_ <= -120) {
        bool handled = false;
        if (wheelAccumulator_ > 0) {
            wheelAccumulator_ -= 120;
            if (OnMouseWheelUp) OnMouseWheelUp(this, shift, screenPos, handled);
        } else {
            wheelAccumulator_ += 120;
            if (OnMouseWheelDown) OnMouseWheelDown(this, shift, screenPos, handled);
        }
    }
}

void TForm::WndProc(const plat::Message& msg) {
    switch (msg.message) {
    case plat::kMsgActivate:
        if (msg.wParam != 0) Application->FormActivated(this);
        break;
    case plat::kMsgMouseWheel: MouseWheel(plat::WheelDelta(msg.wParam), msg.pt); break;
    case plat::kMsgMouseMove: {
        const TPoint p = plat::UnpackPoint(msg.lParam);
        TControl* c = ControlAt(p);
        Application->HintMouseMove(c);
        // The control gets the point relative to its own corner: client x 25 over a control at
        // Left 10 arrives as 15.
        if (c != nullptr) c->MouseMove(ShiftFromKeys(msg.wParam), p.x - c->Left(), p.y - c->Top());
        break;
    }
    case plat::kMsgMouseLeave: Application->CancelHint(); break;
    // The kept pixels are sent again; controls are not asked to draw unless the surface is still
    // pending.
    case plat::kMsgPaint: Present({0, 0, width_, height_}); break;
    case plat::kMsgClose: Close(); break;
    case plat::kMsgDpiChanged:
        if (OnDpiChanged) OnDpiChanged(this, static_cast<std::int32_t>(msg.wParam & 0xFFFF));
        break;
    default: break;
    }
}

// ---------------------------------------------------------- TApplication

TApplication::TApplication(plat::Platform& platform) : TComponent(nullptr), platform_(platform) {
    Application = this;
    platform_.SetDispatcher(&TApplication::DispatchThunk, this);
}

TApplication::~TApplication() {
    // Forms and timers use Application while they are being destroyed, so they go before the
    // pointer is cleared.
    Shutdown();
    platform_.SetDispatcher(nullptr, nullptr);
    if (Application == this) Application = nullptr;
}

void TApplication::Initialize() {
    if (handle_ != 0) return;
    handle_ = platform_.CreateNativeWindow(plat::WindowKind::Application, title_, {0, 0, 0, 0}, {}, 0);
    RegisterWindow(handle_, this);
}

void TApplication::SetTitle(const std::string& title) {
    title_ = title;
    if (handle_ != 0) platform_.SetNativeWindowTitle(handle_, title_);
}

void TApplication::SetIcon(const TIcon& icon) {
    icon_ = icon;
    platform_.SetApplicationIcon(icon_.Image());
}

void TApplication::LoadedAll(TComponent& root) {
    // The form's direct components finish loading first, so its own Loaded() can rely on them.
    for (const auto& c : root.Components()) c->Loaded();
    root.Loaded();
}

void TApplication::Run() {
    // A later Run continues the loop without showing the main form again.
    if (!started_) {
        started_ = true;
        if (mainForm_ != nullptr) mainForm_->Show();
    }
    plat::Message msg;
    while (platform_.NextMessage(msg)) {
        bool handled = false;
        // By index: a handler may add or remove a hook.
        for (std::size_t i = 0; i < hooks_.size(); ++i) hooks_[i]->DoMessage(msg, handled);
        // Hooks after the one that set handled still see the message; the flag only holds back the
        // dispatch.
        if (!handled) platform_.Dispatch(msg);
    }
}

void TApplication::Terminate() {
    terminated_ = true;
    platform_.PostQuit(0);
}

void TApplication::Shutdown() {
    // Done while the application window, which carries the hint timers, and the hinted control
    // still exist.
    CancelHint();
    DestroyComponents();
    mainForm_ = nullptr;
    focusedForm_ = nullptr;
    if (handle_ != 0) {
        UnregisterWindow(handle_);
        platform_.DestroyNativeWindow(handle_);
        // Zeroed so that the second call, from the destructor, finds nothing left to destroy.
        handle_ = 0;
    }
}

void TApplication::DispatchThunk(void* context, const plat::Message& msg) {
    auto* self = static_cast<TApplication*>(context);
    const auto it = self->windows_.find(msg.window);
    // Messages for a handle not in the map are dropped, such as those sent before
    // CreateNativeWindow has returned the handle to register.
    if (it != self->windows_.end()) it->second->WndProc(msg);
}

void TApplication::RegisterWindow(plat::Handle h, TWindowProcedure* proc) { windows_[h] = proc; }
void TApplication::UnregisterWindow(plat::Handle h) { windows_.erase(h); }

void TApplication::AddMessageHook(TApplicationEvents* hook) { hooks_.push_back(hook); }
void TApplication::RemoveMessageHook(TApplicationEvents* hook) {
    hooks_.erase(std::remove(hooks_.begin(), hooks_.end(), hook), hooks_.end());
}

void TApplication::ShowApplicationWindow() {
    // The application window carries the taskbar button, and the platform
    // shows it whenever one of the application's forms is shown.
    if (handle_ != 0 && !platform_.IsNativeWindowVisible(handle_))
        platform_.ShowNativeWindow(handle_, plat::ShowCommand::NoActivate);
}

void TApplication::FormActivated(TForm* form) {
    // Only a change of the focused form raises OnActivate: the application
    // becoming active again, or the focus coming back, does not.
    if (focusedForm_ == form) return;
    // Set before the handler runs, so a repeated activation of this form from inside it raises no
    // second event.
    focusedForm_ = form;
    if (form->OnActivate) form->OnActivate(form);
}

void TApplication::StartHintTimer(std::uintptr_t id, std::int32_t ms) {
    // At least 1: a negative pause would become a huge unsigned one, -1 turning into 4294967295.
    platform_.StartTimer(handle_, id, static_cast<std::uint32_t>(std::max(ms, 1)), nullptr);
}

void TApplication::HintMouseMove(TControl* control) {
    const bool wantsHint = control != nullptr && ShowHint && control->EffectiveShowHint() && !control->Hint.empty();
    if (!wantsHint) {
        CancelHint();
        return;
    }
    if (control != hintControl_) {
        // This also clears the shown and expired flags, so the new control starts with a full
        // pause; it must come before the assignment because it resets hintControl_.
        CancelHint();
        hintControl_ = control;
    }
    // The hint appears once the pointer has rested for the pause.
    if (!hintShown_ && !hintExpired_) StartHintTimer(kHintPauseTimer, HintPause);
}

void TApplication::CancelHint() {
    // Hint timers are started only while hintControl_ is set, so here there is nothing to stop.
    if (hintControl_ == nullptr && !hintShown_) return;
    platform_.StopTimer(handle_, kHintPauseTimer);
    platform_.StopTimer(handle_, kHintHideTimer);
    if (hintShown_) platform_.HideHintWindow();
    hintShown_ = false;
    hintExpired_ = false;
    hintControl_ = nullptr;
}

// The map keeps a bare pointer to proc, so its owner must call DestroyUtilityWindow before it goes
// away.
plat::Handle TApplication::CreateUtilityWindow(TWindowProcedure* proc) {
    const plat::Handle h = platform_.CreateNativeWindow(plat::WindowKind::Utility, "", {}, {}, 0);
    RegisterWindow(h, proc);
    return h;
}

void TApplication::DestroyUtilityWindow(plat::Handle h) {
    UnregisterWindow(h);
    platform_.DestroyNativeWindow(h);
}

void TApplication::WndProc(const plat::Message& msg) {
    switch (msg.message) {
    case plat::kMsgActivate:
        // The application window passes the focus on to the form that
        // had it, so the wheel reaches that form.
        if (msg.wParam != 0 && focusedForm_ != nullptr && focusedForm_->Visible())
            platform_.SetFocusWindow(focusedForm_->Handle());
        break;
    case plat::kMsgTimer:
        if (msg.wParam == kHintPauseTimer) {
            // Platform timers repeat, so each hint timer is stopped on its first tick.
            platform_.StopTimer(handle_, kHintPauseTimer);
            if (hintControl_ != nullptr) {
                const plat::Point at = platform_.CursorPos();
                // Placed below the pointer: a cursor at (100, 50) puts the hint at (100, 70).
                platform_.ShowHintWindow({at.x, at.y + 20}, hintControl_->Hint);
                hintShown_ = true;
                StartHintTimer(kHintHideTimer, HintHidePause);
            }
        } else if (msg.wParam == kHintHideTimer) {
            // The hint stays away until the pointer moves to another
            // control and back.
            platform_.StopTimer(handle_, kHintHideTimer);
            if (hintShown_) platform_.HideHintWindow();
            hintShown_ = false;
            // hintControl_ stays set, so further moves over the same control find this flag and
            // start no new pause.
            hintExpired_ = true;
        }
        break;
    default: break;  // the hot-key message among others: nothing to do here
    }
}

}  // namespace wendrel::ui
