/*
 * Keeps an icon in the tray and turns the messages its utility window receives into event handler
 * calls. active_ holds what was asked for, added_ what the tray accepted; AddIcon and RemoveIcon
 * bring the second in line with the first. Changes of hint or picture are stored at once but sent
 * only while the icon is added. WndProc offers each icon message to HostNotification first and
 * treats the rest as mouse input.
 */
#include "ui/TrayIcon.h"

#include <utility>

namespace wendrel::ui {

TRxTrayIcon::TRxTrayIcon(TComponent* owner) : TComponent(owner) { window_ = Application->CreateUtilityWindow(this); }

TRxTrayIcon::~TRxTrayIcon() {
    if (Application == nullptr) return;
    // The tray knows the icon by window_, so it goes before the window does.
    RemoveIcon();
    Application->DestroyUtilityWindow(window_);
}

void TRxTrayIcon::SetHint(const std::string& hint, const std::string& hostTitle, const std::string& hostText) {
    // Compares the full hint_, not tip_.line, which is cut to kMaxTipLength and would make a long
    // hint look changed on every call.
    if (hint == hint_ && hostTitle == tip_.title && hostText == tip_.text) return;
    hint_ = hint;
    tip_.line.assign(hint, 0, kMaxTipLength);
    tip_.title = hostTitle;
    tip_.text = hostText;
    // Only the tip: a picture drawn and sent again at every step would cost
    // each notch more than the step itself.
    if (added_) Application->Platform().TraySetTip(window_, kIconId, tip_);
}

void TRxTrayIcon::SetIcon(const TIcon& icon) {
    if (Icon.SamePicture(icon)) return;
    Icon = icon;
    // Not shown now (inactive, or the shell away): the next add shows it.
    if (added_) Application->Platform().TrayModify(window_, kIconId, Icon.Image(), Tip());
}

void TRxTrayIcon::SetActive(bool active) {
    active_ = active;
    // While loading, the wish is only recorded; Loaded acts on it once the other properties are in
    // place.
    if (HasState(csLoading)) return;
    if (active_)
        AddIcon();
    else
        RemoveIcon();
}

void TRxTrayIcon::Loaded() {
    TComponent::Loaded();
    if (active_) AddIcon();
}

void TRxTrayIcon::AddIcon() {
    if (added_) return;
    auto& p = Application->Platform();
    if (HostMenu != nullptr) p.TraySetMenu(window_, kIconId, HostMenu->Entries());
    // If the tray refuses, added_ stays false, so a later SetActive(true) or a tray restart tries
    // again.
    added_ = p.TrayAdd(window_, kIconId, Icon.Image(), Tip());
    if (added_ && !tip_.title.empty()) p.TraySetTip(window_, kIconId, tip_);
}

void TRxTrayIcon::RemoveIcon() {
    if (!added_) return;
    Application->Platform().TrayRemove(window_, kIconId);
    added_ = false;
}

// Returns true for every host message, even with no handler set, so that WndProc does not go on to
// treat it as a mouse message. The position comes from the message, not from the pointer.
bool TRxTrayIcon::HostNotification(const plat::Message& msg) {
    const TPoint at{msg.pt.x, msg.pt.y};
    switch (static_cast<std::uint32_t>(msg.lParam)) {
    case plat::kTrayHostActivate:
        if (OnHostActivate) OnHostActivate(this, at);
        return true;
    case plat::kTrayHostMenu:
        if (OnHostMenu) OnHostMenu(this, at);
        return true;
    case plat::kTrayHostSecondary:
        if (OnHostSecondary) OnHostSecondary(this, at);
        return true;
    case plat::kTrayHostScroll: {
        // Already in wheel units, up positive: the backend knows how its
        // hosts count.
        const std::int32_t wheel = plat::WheelDelta(msg.wParam);
        if (wheel != 0 && OnHostScroll) OnHostScroll(this, wheel, at);
        return true;
    }
    default: return false;
    }
}

void TRxTrayIcon::WndProc(const plat::Message& msg) {
    // Tested before Enabled, so a disabled icon is put back as well.
    if (msg.message == plat::kMsgTrayRestarted) {
        // The tray host came back without our icon: put it there again.
        if (active_) {
            // AddIcon returns at once while added_ is true.
            added_ = false;
            AddIcon();
        }
        return;
    }
    if (msg.message != plat::kMsgTrayIcon || !Enabled) return;
    if (HostNotification(msg)) return;

    auto& p = Application->Platform();
    const plat::Point at = p.CursorPos();  // where the pointer is now, not where it was
    TShiftState shift;
    const std::uint32_t keys = p.ModifierKeys();
    if (keys & plat::kKeyShift) shift.insert(ssShift);
    if (keys & plat::kKeyControl) shift.insert(ssCtrl);
    if (keys & plat::kKeyAlt) shift.insert(ssAlt);

    auto down = [&](TMouseButton b, TShiftFlag f) {
        shift.insert(f);
        if (OnMouseDown) OnMouseDown(this, b, shift, at.x, at.y);
    };
    // A release counts as a click only if a press was noted before it. The flag is cleared before
    // any handler runs, and OnClick comes ahead of OnMouseUp.
    auto up = [&](TMouseButton b, TShiftFlag f, bool& wasDown) {
        shift.insert(f);
        const bool click = wasDown;
        wasDown = false;
        if (click && OnClick) OnClick(this);
        if (OnMouseUp) OnMouseUp(this, b, shift, at.x, at.y);
    };

    switch (static_cast<std::uint32_t>(msg.lParam)) {
    case plat::kMsgMouseMove:
        if (OnMouseMove) OnMouseMove(this, shift, at.x, at.y);
        break;
    case plat::kMsgLButtonDown:
        leftDown_ = true;
        down(mbLeft, ssLeft);
        break;
    case plat::kMsgLButtonUp: up(mbLeft, ssLeft, leftDown_); break;
    case plat::kMsgLButtonDblClk:
        // The release that ends a double-click then raises OnMouseUp without a second OnClick:
        // press, release, double-click, release gives one OnClick and one OnDblClick.
        leftDown_ = false;
        if (OnDblClick) OnDblClick(this);
        down(mbLeft, ssDouble);
        break;
    case plat::kMsgRButtonDown:
        rightDown_ = true;
        down(mbRight, ssRight);
        break;
    case plat::kMsgRButtonUp: up(mbRight, ssRight, rightDown_); break;
    case plat::kMsgRButtonDblClk:
        rightDown_ = false;
        down(mbRight, ssDouble);
        break;
    // The middle button keeps no pressed flag and never raises OnClick.
    case plat::kMsgMButtonDown: down(mbMiddle, ssMiddle); break;
    case plat::kMsgMButtonUp:
        shift.insert(ssMiddle);
        if (OnMouseUp) OnMouseUp(this, mbMiddle, shift, at.x, at.y);
        break;
    case plat::kMsgMButtonDblClk: down(mbMiddle, ssDouble); break;
    default: break;  // anything else raises nothing
    }
}

}  // namespace wendrel::ui
