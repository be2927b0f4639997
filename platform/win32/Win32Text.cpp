// UTF-8 <-> UTF-16 conversions for the wide Win32 calls.
#include "platform/win32/Win32Text.h"

#include "platform/win32/Win32Handles.h"

namespace wendrel::plat::win32 {

// Calls the API twice, first to measure, then to fill; passing the length explicitly keeps a
// terminator out of the count.
std::wstring Widen(const std::string& utf8) {
    // The API treats a zero length as an error.
    if (utf8.empty()) return {};
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (n <= 0) return {};
    std::wstring out(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

std::string Narrow(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int n =
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    // Failure looks the same to the caller as empty input.
    if (n <= 0) return {};
    // Bytes can outnumber UTF-16 units: "é" is one unit but gives n = 2.
    std::string out(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
    return out;
}

}  // namespace wendrel::plat::win32
