// UTF-8 <-> UTF-16 for the wide Win32 calls.
//
// The window layer speaks UTF-8; the wide API keeps any character of a path
// or a caption intact, where the ANSI calls would pass it through whatever
// code page the user happens to run.
#pragma once

#include <string>

namespace wendrel::plat::win32 {

std::wstring Widen(const std::string& utf8);
std::string Narrow(const std::wstring& wide);

}  // namespace wendrel::plat::win32
