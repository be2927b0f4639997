// The system calls the program makes, under the names it knows them by,
// answered by whichever platform the application runs on.
#pragma once

#include <cstdint>
#include <string>

#include "ui/Region.h"
#include "ui/Types.h"

namespace wendrel::ui {

using HWND = plat::Handle;
using UINT = std::uint32_t;
using DWORD = std::uint32_t;
using MMRESULT = std::uint32_t;
using TIMERPROC = plat::TimerProc;

enum : int { SW_HIDE = 0, SW_SHOWNORMAL = 1 };
enum : UINT { MOD_ALT = plat::kModAlt, VK_ADD = plat::kVkAdd, VK_SUBTRACT = plat::kVkSubtract };
enum : UINT { WM_HOTKEY = plat::kMsgHotKey };
enum : UINT { MB_OK = plat::kMbOk, MB_ICONINFORMATION = plat::kMbIconInformation };
constexpr UINT WAVE_MAPPER = static_cast<UINT>(-1);
enum : MMRESULT { MMSYSERR_NOERROR = 0, MMSYSERR_ERROR = 1 };

std::uintptr_t SetTimer(HWND window, std::uintptr_t id, UINT elapseMs, TIMERPROC proc);
bool KillTimer(HWND window, std::uintptr_t id);
bool ShowWindow(HWND window, int command);
bool RegisterHotKey(HWND window, int id, UINT modifiers, UINT key);
bool UnregisterHotKey(HWND window, int id);
bool GetCursorPos(TPoint* point);
// The whole rectangle, the work area and the DPI of the monitor under the
// point.
bool GetMonitorAreas(TPoint point, TRect* monitor, TRect* work, std::int32_t* dpi = nullptr);
// The window was just shown for the pointer resting on the tray icon: until
// it hides, the wheel over the tray reaches it.
void CaptureTrayWheel(HWND window);
HWND GetForegroundWindow();
bool SetForegroundWindow(HWND window);
int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type);
// Returns a value above 32 on success, as the shell does.
std::intptr_t ShellExecuteA(HWND owner, const char* verb, const char* file, const char* parameters,
                            const char* directory, int show);
// Device -1 (WAVE_MAPPER) is the master output; the word's low 16 bits are
// the left channel, the high 16 bits the right.  A failed read leaves
// *volume untouched.
MMRESULT waveOutGetVolume(UINT device, DWORD* volume);
// The same read, also telling whether the device stands above the top of the
// word's range (the word then holds 65535 for that channel).  Never waits:
// a level not known yet is a failed read.
MMRESULT ReadMasterVolume(DWORD* volume, bool* aboveFull);
MMRESULT waveOutSetVolume(UINT device, DWORD volume);
// The whole of what the device reports: the word, how far above 100 % it
// stands where it does, and its mute switch where it has one.  Never waits.
// A failed read (the level not known) still gives the switch, where the
// device tells it, and nothing else.
MMRESULT ReadMasterLevel(plat::VolumeLevel* level);
// Turns the master output's mute switch; an error where it has none.
MMRESULT SetMasterMute(bool muted);
// Milliseconds since the system started, as the platform counts them.
DWORD GetTickCount();
// The program's help document as installed on this system, a full path.
std::string HelpDocument();
// Hands the region to the window; from then on it belongs to the system.
int SetWindowRgn(HWND window, HRGN region, bool redraw);

}  // namespace wendrel::ui
