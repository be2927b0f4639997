// The notification-area icon component.  For each raw notification from the
// platform it reads the cursor position at the time it handles it, and
// raises its events in a fixed order (see WndProc).
#pragma once

#include <memory>
#include <string>

#include "ui/Classes.h"
#include "ui/Forms.h"
#include "ui/Menus.h"
#include "ui/Types.h"

namespace wendrel::ui {

// What a status-notifier host asks (see plat::kTrayHost*): at the point it
// concerns; a scroll's delta in wheel units, 120 a notch.
using TTrayHostEvent = std::function<void(TObject* sender, TPoint at)>;
using TTrayHostScrollEvent = std::function<void(TObject* sender, std::int32_t wheelDelta, TPoint at)>;

class TRxTrayIcon : public TComponent, public TWindowProcedure {
public:
    // The shell takes at most this many characters of a tip.
    static constexpr std::size_t kMaxTipLength = 63;

    explicit TRxTrayIcon(TComponent* owner);
    ~TRxTrayIcon() override;

    std::string Hint() const { return hint_; }
    // Changes the tip alone, never the picture; the host's title and text
    // are for a host whose tooltips have both (plat::TrayTip), empty for
    // the hint as its title.  The same tip again changes nothing.
    void SetHint(const std::string& hint, const std::string& hostTitle = "", const std::string& hostText = "");
    TIcon Icon;
    // Shows another picture in place of Icon's, tip kept; a picture from
    // the source already shown changes nothing.  Meant for a change of the
    // program's state, not for every step: a tray draws and sends a picture
    // again at each change.
    void SetIcon(const TIcon& icon);
    bool Active() const { return active_; }
    void SetActive(bool active);
    bool Enabled = true;

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    // A tray host that draws the icon and its menu itself passes on no
    // hover and no presses, only these.
    TTrayHostEvent OnHostActivate;
    TTrayHostEvent OnHostMenu;
    TTrayHostEvent OnHostSecondary;  // a middle click, as the host passes it on
    TTrayHostScrollEvent OnHostScroll;
    // The menu such a host shows in the desktop's own style; a choice made
    // in it reaches the program through OnHostMenu and this menu's Popup.
    TPopupMenu* HostMenu = nullptr;

    void Loaded() override;
    void WndProc(const plat::Message& msg) override;
    plat::Handle Window() const { return window_; }
    static constexpr std::uint32_t kIconId = 1;

private:
    void AddIcon();
    void RemoveIcon();
    // Raises the host events; false for a notification of the pointer.
    bool HostNotification(const plat::Message& msg);
    std::string Tip() const { return hint_.substr(0, kMaxTipLength); }

    plat::Handle window_ = 0;
    std::string hint_;
    plat::TrayTip tip_;  // the hint as the shell takes it, and the host's title and text
    bool active_ = true;
    bool added_ = false;
    bool leftDown_ = false;
    bool rightDown_ = false;
};

}  // namespace wendrel::ui
