/*
 * Forwards system-style calls to the platform object of the running Application, so Application
 * must exist before one of them gets that far. Around the forwarding it only translates: null
 * arguments are replaced, skipped or refused, and the platform's booleans become the timer id,
 * error code or shell value that callers test for. The waveOut calls ignore their device number
 * and act on the master output.
 */
#include "ui/WinApi.h"

#include "ui/Forms.h"

namespace wendrel::ui {

namespace {
plat::Platform& P() { return Application->Platform(); }
}  // namespace

std::uintptr_t SetTimer(HWND window, std::uintptr_t id, UINT elapseMs, TIMERPROC proc) {
    // An id of 0 could not be told from failure: StartHostBurst tests for nonzero to know whether
    // its commit timer is armed.
    return P().StartTimer(window, id, elapseMs, proc) ? id : 0;
}

bool KillTimer(HWND window, std::uintptr_t id) { return P().StopTimer(window, id); }

bool ShowWindow(HWND window, int command) {
    // Read before the next call changes it: the result is the earlier visibility, not success.
    const bool wasVisible = P().IsNativeWindowVisible(window);
    P().ShowNativeWindow(window, command == SW_HIDE ? plat::ShowCommand::Hide : plat::ShowCommand::Normal);
    return wasVisible;
}

bool RegisterHotKey(HWND window, int id, UINT modifiers, UINT key) {
    return P().GrabHotKey(window, id, modifiers, key);
}

bool UnregisterHotKey(HWND window, int id) { return P().ReleaseHotKey(window, id); }

bool GetCursorPos(TPoint* point) {
    if (point == nullptr) return false;
    *point = P().CursorPos();
    return true;
}

bool GetMonitorAreas(TPoint point, TRect* monitor, TRect* work, std::int32_t* dpi) {
    const plat::MonitorArea area = P().MonitorAt(point);
    if (monitor != nullptr) *monitor = area.monitor;
    if (work != nullptr) *work = area.work;
    if (dpi != nullptr) *dpi = area.dpi;
    return true;
}

void CaptureTrayWheel(HWND window) { P().CaptureWheel(window); }

HWND GetForegroundWindow() { return P().ForegroundWindow(); }

bool SetForegroundWindow(HWND window) { return P().MakeForegroundWindow(window); }

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type) {
    return P().ShowMessageBox(owner, text != nullptr ? text : "", caption != nullptr ? caption : "Error", type);
}

std::intptr_t ShellExecuteA(HWND owner, const char* verb, const char* file, const char*, const char*, int) {
    if (file == nullptr) return 2;  // ERROR_FILE_NOT_FOUND
    // Callers test for a value above 32, so 42 means success and 2 failure; parameters, directory
    // and show command are ignored.
    return P().ShellOpen(owner, verb != nullptr ? verb : "open", file) ? 42 : 2;
}

MMRESULT ReadMasterLevel(plat::VolumeLevel* level) {
    if (level == nullptr) return MMSYSERR_ERROR;
    plat::VolumeLevel read;
    if (P().VolumeRead(read)) {
        *level = read;
        return MMSYSERR_NOERROR;
    }
    *level = {};
    // Only the switch survives a failed read: TakeDeviceLevel copies this into device_ while
    // CurrentVolume keeps its last word.
    level->hasMute = read.hasMute;
    level->muted = read.muted;
    return MMSYSERR_ERROR;
}

MMRESULT SetMasterMute(bool muted) { return P().MuteWrite(muted) ? MMSYSERR_NOERROR : MMSYSERR_ERROR; }

DWORD GetTickCount() { return P().TickCount(); }

MMRESULT ReadMasterVolume(DWORD* volume, bool* aboveFull) {
    plat::VolumeLevel level;
    if (volume == nullptr || !P().VolumeRead(level)) return MMSYSERR_ERROR;
    *volume = level.word;
    if (aboveFull != nullptr) *aboveFull = level.aboveFull;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetVolume(UINT, DWORD* volume) { return ReadMasterVolume(volume, nullptr); }

MMRESULT waveOutSetVolume(UINT, DWORD volume) { return P().VolumeWrite(volume) ? MMSYSERR_NOERROR : MMSYSERR_ERROR; }

std::string HelpDocument() { return P().HelpDocument(); }

int SetWindowRgn(HWND window, HRGN region, bool redraw) {
    bool ok = false;
    if (region != nullptr) {
        // Built before the region is deleted below, which happens even when the platform refuses
        // the shape, so the caller must not use the handle again.
        const plat::Shape shape = RegionToShape(region);
        ok = P().SetNativeWindowShape(window, &shape, redraw);
        DeleteObject(region);  // the system's now: nobody else frees it
    } else {
        ok = P().SetNativeWindowShape(window, nullptr, redraw);
    }
    return ok ? 1 : 0;
}

}  // namespace wendrel::ui
