/*
 * Converts between UTF-8 and UTF-16 and fetches system error texts. Each conversion asks the API
 * for the length first and then fills a string of that size; empty input or a failed length query
 * gives an empty string.
 */
#include "system/text_windows.h"

#include <windows.h>

namespace sys::win {

std::wstring widen(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
  std::wstring out(std::size_t(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), out.data(), n);
  return out;
}

std::string narrow(const wchar_t* utf16, std::size_t length) {
  if (length == 0) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, utf16, int(length), nullptr, 0, nullptr, nullptr);
  std::string out(std::size_t(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, utf16, int(length), out.data(), n, nullptr, nullptr);
  return out;
}

std::string narrow(const std::wstring& utf16) {
  return narrow(utf16.data(), utf16.size());
}

std::string systemMessage(unsigned long code) {
  wchar_t* buffer = nullptr;
  // With ALLOCATE_BUFFER the API allocates the text itself and stores its address in buffer, hence
  // the cast. That memory is released with LocalFree, after text has taken its copy.
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = n ? std::wstring(buffer, n) : std::wstring();
  if (buffer) LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
    text.pop_back();
  // If no text was found for 1409, the result is "error 1409".
  if (text.empty()) return "error " + std::to_string(code);
  return narrow(text);
}

}  // namespace sys::win
