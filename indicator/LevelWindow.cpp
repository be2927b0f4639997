// The level window's stored description and its one pointer reaction.
#include "indicator/LevelWindow.h"
#include "indicator/LevelScale.h"

#include <string>

#include "app/Identity.h"
#include "app/WendrelForm.h"
#include "indicator/SkinRegion.h"
#include "res/Resources.h"
#include "tray/TrayPicture.h"

namespace wendrel {

using namespace ui;

namespace {
// Starting from a std::string makes each + a string concatenation.
const std::string hintText =
    std::string(kProductName) + "\r\n" + kCopyrightLine + "\r\n" + kContactAddress + "\r\n" + kWebAddress;
}

// Points into hintText's buffer, so hintText must be defined above it and stay unchanged. Both are
// filled in at start-up, so another file's static initialiser may still read null here.
const char* const kSkinHint = hintText.c_str();

// Sets the form's own properties first, then makes each child and its values in code.
// ScaleLevelWindow dereferences Image1 and RLed1, and ApplySkinShape Image1, so neither may run
// before those are made here.
void TWendrelForm::ReadState() {
    using namespace std::placeholders;

    // Without a border the window's corner is the picture's corner, which the shape relies on: its
    // region is in picture coordinates.
    BorderStyle = bsNone;
    FormStyle = fsStayOnTop;
    AlphaBlend = true;
    AlphaBlendValue = 180;
    // 115 is the picture's width; ScaleLevelWindow, when it redraws, sets the window to 26 times
    // the scale, the bar's width.
    SetBounds(192, 114, 115, 163);
    Color = clBtnFace;
    KeyPreview = true;
    Caption = "WendrelForm";
    Font = TFont{"MS Sans Serif", -11, 1, clWindowText};
    PixelsPerInch = 96;
    TextHeight = 13;
    OldCreateOrder = false;
    Position = poDesigned;
    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnActivate = [this](TObject* s) { FormActivate(s); };
    OnMouseWheelDown = [this](TObject* s, TShiftState sh, TPoint p, bool& h) { FormMouseWheelDown(s, sh, p, h); };
    OnMouseWheelUp = [this](TObject* s, TShiftState sh, TPoint p, bool& h) { FormMouseWheelUp(s, sh, p, h); };
    // Dragged or shown across to a monitor of another scale while it shows:
    // drawn again for that scale where the system put it.
    OnDpiChanged = [this](TObject*, std::int32_t dpi) { ScaleLevelWindow(*this, plat::Scale::FromDpi(dpi)); };

    Image1 = Make<TImage>();
    Image1->Name = "Image1";
    Image1->SetParent(this);
    Image1->SetBounds(0, 0, 115, 163);
    Image1->SetAlign(alLeft);
    Image1->Transparent = true;
    Image1->ShowHint = true;
    Image1->ParentShowHint = false;
    Image1->Hint = kSkinHint;
    Image1->Picture.Bitmap().LoadFromMemory(wendrel_skin_bmp, wendrel_skin_bmp_size);

    // The bar's stored values, in the order they are read, each through its
    // write rule: the bar size is weighed against the stored height.
    RLed1 = Make<TRLed>();
    RLed1->Name = "RLed1";
    RLed1->SetParent(this);
    RLed1->SetLeft(0);
    RLed1->SetTop(28);
    RLed1->SetWidth(26);
    RLed1->SetHeight(134);
    RLed1->SetColorLow(clLime);
    RLed1->SetColorHi(clRed);
    // Set before the position, because SetPosition refuses a value above the maximum.
    RLed1->SetMaxValue(100);
    RLed1->SetBackColor(clBlack);
    // 4 is below 134 - 4, so it is taken; at 1x that makes (134 - 2) / 4 = 33 segments.
    RLed1->SetBarSize(4);
    RLed1->SetPosition(0);
    // 33 / 100 * 35 = 11.55 rounds to 12, and Paint gives the high colour to i < 12: the top 11
    // segments are red, the lower 22 lime.
    RLed1->SetBreakPos(35);
    RLed1->OnMouseMove = [this](TObject* s, TShiftState sh, std::int32_t x, std::int32_t y) {
        Image1MouseMove(s, sh, x, y);
    };

    TrayIcon = Make<TRxTrayIcon>();
    TrayIcon->Name = "TrayIcon";
    TrayIcon->SetHint("Wendrel. Double-click for menu.");
    TrayIcon->Icon.LoadFromSource(TrayPicture(), "TRAYICON");
    TrayIcon->OnDblClick = [this](TObject* s) { WendrelMenu(s); };
    TrayIcon->OnMouseMove = [this](TObject* s, TShiftState sh, std::int32_t x, std::int32_t y) {
        TrayIcon1MouseMove(s, sh, x, y);
    };
    TrayIcon->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, std::int32_t x, std::int32_t y) {
        TrayIconMouseDown(s, b, sh, x, y);
    };
    TrayIcon->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, std::int32_t x, std::int32_t y) {
        TrayIconMouseUp(s, b, sh, x, y);
    };
    TrayIcon->OnHostActivate = [this](TObject* s, TPoint at) { TrayIconHostActivate(s, at); };
    TrayIcon->OnHostScroll = [this](TObject* s, std::int32_t d, TPoint at) { TrayIconHostScroll(s, d, at); };
    TrayIcon->OnHostMenu = [this](TObject* s, TPoint at) { TrayIconHostMenu(s, at); };
    TrayIcon->OnHostSecondary = [this](TObject* s, TPoint at) { TrayIconHostSecondary(s, at); };

    Timer = Make<TTimer>();
    Timer->Name = "Timer";
    Timer->SetInterval(80);
    Timer->SetOnTimer([this](TObject* s) { TimerTimer(s); });

    TrayMenu = Make<TPopupMenu>();
    TrayMenu->Name = "TrayMenu";
    // field is a reference to the form's member, so a call sets that member as well as adding the
    // item; the order of the calls is the order in Items.
    auto item = [this](TMenuItem*& field, const char* name, const char* caption, TNotifyEvent click) {
        field = TrayMenu->Make<TMenuItem>();
        field->Name = name;
        field->Caption = caption;
        field->OnClick = std::move(click);
        TrayMenu->Items.push_back(field);
    };
    item(About1, "About1", "About", [this](TObject* s) { About1Click(s); });
    item(Help1, "Help1", "Help", [this](TObject* s) { Help1Click(s); });
    item(N1, "N1", "-", nullptr);
    item(Exit1, "Exit1", "Exit", [this](TObject* s) { Exit1Click(s); });
    // Set here because the icon is made before the menu.
    TrayIcon->HostMenu = TrayMenu;

    ApplicationEvents1 = Make<TApplicationEvents>();
    ApplicationEvents1->Name = "ApplicationEvents1";
    ApplicationEvents1->OnMessage = [this](TMsg& m, bool& h) { ApplicationEvents1Message(m, h); };

    XPManifest1 = Make<TXPManifest>();
    XPManifest1->Name = "XPManifest1";

    VolumeWatch = Make<TVolumeWatch>();
    VolumeWatch->Name = "VolumeWatch";
    VolumeWatch->OnChange = [this](TObject* s) { VolumeWatchChange(s); };
}

// Works from the picture as it is now, so it must run again after the picture changes, as
// ScaleLevelWindow does once it has drawn. The region passes to the window with the call, so it is
// not deleted here.
void ApplySkinShape(TWendrelForm& form) {
    // Asking for the handle creates the window, so the shape is in place
    // before the first show.
    SetWindowRgn(form.Handle(), CreateSkinRegion(form.Image1->Picture.Bitmap()), true);
}

// A pointer move over the bar arrives here through RLed1's handler; position and shift state make
// no difference.
void TWendrelForm::Image1MouseMove(TObject*, TShiftState, std::int32_t, std::int32_t) { Hide(); }

}  // namespace wendrel
