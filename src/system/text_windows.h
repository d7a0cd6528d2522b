#pragma once
// UTF-8 <-> UTF-16 and the system's error messages, shared by the Win32 units.

#include <string>

namespace sys::win {

std::wstring widen(const std::string& utf8);
std::string narrow(const std::wstring& utf16);
std::string narrow(const wchar_t* utf16, std::size_t length);
// The system's message for an error code, without its trailing line break.
std::string systemMessage(unsigned long code);

}  // namespace sys::win
