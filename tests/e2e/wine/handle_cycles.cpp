// Runs the Windows backend through many more show / hide / shape / present /
// icon cycles than Wine has room for handles (about 65,000 GDI objects and
// 32,000 USER objects per process), then checks that new objects can still be
// made: a single handle kept per cycle would have run the process dry.
//
// Built and run under Wine by run.sh, against the backend library of the
// build that made the program.  Prints one line; exit code 0 when sound.
#include "platform/Native.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <vector>

using namespace wendrel::plat;

namespace {

void Pump() {
    MSG m;
    while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&m);
}

void NoTimer(Handle, std::uint32_t, std::uintptr_t, std::uint32_t) {}

}  // namespace

int main() {
    auto p = MakeNativePlatform();
    p->SetDispatcher([](void*, const Message&) {}, nullptr);
    const Handle app = p->CreateNativeWindow(WindowKind::Application, "Wendrel", {0, 0, 0, 0}, {}, 0);
    const Handle util = p->CreateNativeWindow(WindowKind::Utility, "", {}, {}, 0);
    FormStyle style;
    style.topmost = true;
    style.layered = true;
    style.opacity = 180;
    const Handle form = p->CreateNativeWindow(WindowKind::Form, "WendrelForm", {-60, 114, -34, 277}, style, app);
    if (!app || !util || !form) {
        std::printf("windows could not be made\n");
        return 1;
    }
    // Two surface sizes, so that every Present makes a new DIB section and
    // memory DC and frees the old pair.
    std::vector<std::uint32_t> narrow(26 * 163, 0x0000FF00), wide(27 * 163, 0x00FF0000);
    Shape shape;
    for (std::int32_t y = 0; y < 163; ++y)
        if (y != 9) shape.rects.push_back({0, y, 26, y + 1});
    IconImage icon;
    icon.width = icon.height = 16;
    icon.argb.assign(256, 0xFF2040C0);
    p->TrayAdd(util, 1, icon, "Wendrel");

    int refused = 0;
    for (int i = 0; i < 70000; ++i) {  // GDI: a region, a DIB section and a DC each
        if (!p->SetNativeWindowShape(form, &shape, (i & 1) != 0)) ++refused;
        if (i & 1)
            p->Present(form, {narrow.data(), 26, 163}, {0, 0, 26, 163});
        else
            p->Present(form, {wide.data(), 27, 163}, {0, 0, 27, 163});
    }
    for (int i = 0; i < 34000; ++i) {  // USER: an icon each
        if (!p->TrayModify(util, 1, icon, "Wendrel")) ++refused;
        if ((i & 255) == 0) Pump();
    }
    for (int i = 0; i < 2000; ++i) {  // the whole show / hide cycle, with the wheel hook
        p->SetNativeWindowBounds(form, {700, 400, 726, 563});
        p->ShowNativeWindow(app, ShowCommand::NoActivate);
        p->ShowNativeWindow(app, ShowCommand::Hide);
        p->ShowNativeWindow(form, ShowCommand::Normal);
        p->CaptureWheel(form);  // as hover shows it: the wheel hook comes and goes with it
        p->Present(form, {narrow.data(), 26, 163}, {0, 28, 26, 162});
        p->ShowHintWindow({100, 100}, "Wendrel\r\nline two");
        p->HideHintWindow();
        if (!p->StartTimer(form, 123456, 50, &NoTimer)) ++refused;
        p->StopTimer(form, 123456);
        p->ShowNativeWindow(form, ShowCommand::Hide);
        Pump();
    }

    // Room left for new objects of both kinds?
    HRGN region = ::CreateRectRgn(0, 0, 1, 1);
    HMENU menu = ::CreatePopupMenu();
    const bool room = region != nullptr && menu != nullptr;
    if (region) ::DeleteObject(region);
    if (menu) ::DestroyMenu(menu);
    p->TrayRemove(util, 1);
    p.reset();
    std::printf("cycles done: %d calls refused, room for new objects: %s\n", refused, room ? "yes" : "no");
    return refused == 0 && room ? 0 : 1;
}
