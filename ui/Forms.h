// Forms and the application object: the message loop, the application
// window, activation, wheel accumulation and hints.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/Classes.h"
#include "ui/Controls.h"
#include "ui/Graphics.h"
#include "ui/Types.h"

namespace wendrel::ui {

class TApplicationEvents;

// Anything that owns a native window and handles its messages.
class TWindowProcedure {
public:
    virtual void WndProc(const plat::Message& msg) = 0;

protected:
    ~TWindowProcedure() = default;
};

enum class TBorderStyle : std::uint8_t { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
using enum TBorderStyle;
enum class TFormStyle : std::uint8_t { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
using enum TFormStyle;
enum class TPosition : std::uint8_t { poDesigned, poDefault, poScreenCenter };
using enum TPosition;

struct TFont {
    std::string Name = "MS Sans Serif";
    std::int32_t Height = -11;
    std::uint8_t Charset = 1;  // DEFAULT_CHARSET
    TColor Color = clWindowText;
};

// A top-level window with graphic controls on it.  The layer draws only
// frameless windows, so a form's client area is its whole window.
class TForm : public TComponent, public TWindowProcedure {
public:
    explicit TForm(TComponent* owner);
    ~TForm() override;

    // Stored settings.
    TBorderStyle BorderStyle = bsSizeable;
    TFormStyle FormStyle = fsNormal;
    bool AlphaBlend = false;
    std::uint8_t AlphaBlendValue = 255;
    TColor Color = clBtnFace;
    bool KeyPreview = false;
    std::string Caption;
    TFont Font;
    std::int32_t PixelsPerInch = 96;
    std::int32_t TextHeight = 13;
    bool OldCreateOrder = false;
    TPosition Position = poDesigned;
    bool ShowHint = false;

    TNotifyEvent OnCreate;
    TNotifyEvent OnShow;
    TNotifyEvent OnActivate;
    TMouseWheelUpDownEvent OnMouseWheelUp;
    TMouseWheelUpDownEvent OnMouseWheelDown;
    // The window moved to a monitor of another DPI (or the monitor's DPI
    // changed); the system has already put it at its new bounds.
    std::function<void(TObject* sender, std::int32_t dpi)> OnDpiChanged;

    std::int32_t Left() const { return left_; }
    std::int32_t Top() const { return top_; }
    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    std::int32_t ClientWidth() const { return width_; }
    std::int32_t ClientHeight() const { return height_; }
    void SetLeft(std::int32_t v) { SetBounds(v, top_, width_, height_); }
    void SetTop(std::int32_t v) { SetBounds(left_, v, width_, height_); }
    void SetClientWidth(std::int32_t v) { SetBounds(left_, top_, v, height_); }
    void SetClientHeight(std::int32_t v) { SetBounds(left_, top_, width_, v); }
    void SetBounds(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height);

    // The native window; asking for it creates it.
    plat::Handle Handle();
    bool HandleAllocated() const { return handle_ != 0; }

    bool Visible() const { return visible_; }
    // Makes the application window visible, runs OnShow, then shows this
    // window with the command that activates it.  A visible form is only
    // brought to the front.
    void Show();
    void Hide();
    // Closing the main form ends the run; any other form is hidden.
    void Close();

    // Reads the form's stored settings; runs with csLoading set, before
    // OnCreate.  A form class describes itself by overriding it.
    virtual void ReadState() {}
    void AfterConstruction();

    // Drawing.
    TSurface& Surface() { return surface_; }
    const TSurface& Surface() const { return surface_; }
    // False while the form is being made and its pixels wait for its size:
    // what controls would draw then is drawn again once they exist.
    bool HasSurface() const { return !surfacePending_; }
    void SurfaceChanged(const TRect& r);
    // Repaints the background and every control, bottom first.
    void PaintWindow();

    // Controls, bottom of the z-order first.
    const std::vector<TControl*>& Controls() const { return controls_; }
    void InsertControl(TControl* c);
    void RemoveControl(TControl* c);
    void AlignControls();
    // The topmost visible control under a client point, or null.
    TControl* ControlAt(TPoint client) const;

    void WndProc(const plat::Message& msg) override;
    // Wheel input in units of 120 a notch, from the window system or from a
    // tray host's scroll: whole notches raise OnMouseWheelUp/Down, the
    // remainder waits for the next.
    void MouseWheel(std::int32_t delta, TPoint screenPos);

private:
    void Present(const TRect& changed);

    plat::Handle handle_ = 0;
    bool visible_ = false;
    std::int32_t left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    std::int32_t wheelAccumulator_ = 0;
    int paintDepth_ = 0;
    bool creating_ = false;        // OnCreate is running
    bool surfacePending_ = false;  // sized while being made: the pixels come with the first paint
    TRect pendingChange_;
    TSurface surface_;
    std::vector<TControl*> controls_;
};

class TApplication : public TComponent, public TWindowProcedure {
public:
    explicit TApplication(plat::Platform& platform);
    ~TApplication() override;

    // Creates the application window.
    void Initialize();
    // Builds a form: the reference is set as soon as the object exists,
    // then its stored settings are read, then OnCreate runs.  The first
    // form made becomes the main form.
    template <class T>
    void CreateForm(T*& reference) {
        T* form = Make<T>();
        reference = form;
        if (mainForm_ == nullptr) mainForm_ = form;
        form->SetState(csLoading, true);
        form->ReadState();
        LoadedAll(*form);
        form->AfterConstruction();
    }
    // Shows the main form the first time, then runs the message loop until
    // the run is ended (or, on a simulated platform, its script runs out;
    // calling Run again goes on from there).
    void Run();
    void Terminate();
    bool Terminated() const { return terminated_; }
    // Frees every form and the application window.
    void Shutdown();

    std::string Title() const { return title_; }
    void SetTitle(const std::string& title);
    // The application's icon, which windows of the application that a task
    // bar shows carry (the message box); Windows takes it from the
    // executable's own icon group instead.
    const TIcon& Icon() const { return icon_; }
    void SetIcon(const TIcon& icon);
    std::string HelpFile;
    std::int32_t HintHidePause = 2500;
    std::int32_t HintPause = 500;
    bool ShowHint = true;

    plat::Handle Handle() const { return handle_; }
    TForm* MainForm() const { return mainForm_; }
    plat::Platform& Platform() const { return platform_; }

    // Plumbing for the layer's own classes.
    void RegisterWindow(plat::Handle h, TWindowProcedure* proc);
    void UnregisterWindow(plat::Handle h);
    // A hidden window of a component's own (timer, tray icon, volume watch)
    // whose messages go to proc; and its end.
    plat::Handle CreateUtilityWindow(TWindowProcedure* proc);
    void DestroyUtilityWindow(plat::Handle h);
    void AddMessageHook(TApplicationEvents* hook);
    void RemoveMessageHook(TApplicationEvents* hook);
    void ShowApplicationWindow();
    void FormActivated(TForm* form);
    void HintMouseMove(TControl* control);
    void CancelHint();
    bool HintShown() const { return hintShown_; }

    void WndProc(const plat::Message& msg) override;

private:
    static void DispatchThunk(void* context, const plat::Message& msg);
    static void LoadedAll(TComponent& root);
    void StartHintTimer(std::uintptr_t id, std::int32_t ms);

    plat::Platform& platform_;
    plat::Handle handle_ = 0;
    TForm* mainForm_ = nullptr;
    TForm* focusedForm_ = nullptr;
    bool started_ = false;
    bool terminated_ = false;
    std::string title_;
    TIcon icon_;
    std::map<plat::Handle, TWindowProcedure*> windows_;
    std::vector<TApplicationEvents*> hooks_;
    TControl* hintControl_ = nullptr;
    bool hintShown_ = false;
    bool hintExpired_ = false;  // shown for its time on hintControl_; not again until the pointer leaves it
};

// The one application object of the run, as the program's units know it.
extern TApplication* Application;

}  // namespace wendrel::ui
