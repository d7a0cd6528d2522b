// Keeps the Wine session warm while the tests run: with one long-lived process holding the
// desktop and the clipboard, each test starts in milliseconds instead of seconds.
#include <windows.h>

#include <cstdio>

int main() {
  GetDesktopWindow();
  if (OpenClipboard(nullptr)) CloseClipboard();
  std::puts("ready");
  std::fflush(stdout);
  for (;;) Sleep(60000);
}
