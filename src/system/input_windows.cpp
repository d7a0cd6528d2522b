// Focus and synthetic input: the window to return to, and the Ctrl+V typed into it.
#include "system/input_windows.h"
#include "system/system.h"
#include "system/text_windows.h"

#include <windows.h>

#include <cstddef>
#include <mutex>

namespace sys {

namespace win {

static_assert(sizeof(keyboardInput) == sizeof(INPUT));
static_assert(offsetof(keyboardInput, vk) == offsetof(INPUT, ki.wVk));
static_assert(offsetof(keyboardInput, scan) == offsetof(INPUT, ki.wScan));
static_assert(offsetof(keyboardInput, flags) == offsetof(INPUT, ki.dwFlags));
static_assert(offsetof(keyboardInput, time) == offsetof(INPUT, ki.time));
static_assert(offsetof(keyboardInput, extra) == offsetof(INPUT, ki.dwExtraInfo));
static_assert(kKeyUp == KEYEVENTF_KEYUP && kExtendedKey == KEYEVENTF_EXTENDEDKEY);

namespace {

keyboardInput key(std::uint16_t vk, std::uint32_t flags) {
  keyboardInput record;
  record.vk = vk;
  record.flags = flags;
  return record;
}

struct Modifier {
  HeldKey bit;
  std::uint16_t vk;
  std::uint32_t extended;
};
// A held Shift, Alt or Windows key would turn Ctrl+V into another combination.
constexpr Modifier kModifiers[] = {
    {HeldLeftShift, VK_LSHIFT, 0},        {HeldRightShift, VK_RSHIFT, 0},
    {HeldLeftAlt, VK_LMENU, 0},           {HeldRightAlt, VK_RMENU, kExtendedKey},
    {HeldLeftWin, VK_LWIN, kExtendedKey}, {HeldRightWin, VK_RWIN, kExtendedKey},
};

}  // namespace

std::array<keyboardInput, 4> pasteRecords() {
  return {key(VK_CONTROL, 0), key('V', 0), key('V', kKeyUp), key(VK_CONTROL, kKeyUp)};
}

unsigned heldModifiers() {
  unsigned held = 0;
  for (const Modifier& m : kModifiers)
    if (GetAsyncKeyState(m.vk) & 0x8000) held |= m.bit;
  return held;
}

std::vector<keyboardInput> chordRecords(PasteChord chord) {
  if (chord == PasteChord::CtrlV) {
    const auto ctrlV = pasteRecords();
    return {ctrlV.begin(), ctrlV.end()};
  }
  if (chord == PasteChord::ShiftInsert)  // the Insert of the editing block is an extended key
    return {key(VK_SHIFT, 0), key(VK_INSERT, kExtendedKey), key(VK_INSERT, kExtendedKey | kKeyUp),
            key(VK_SHIFT, kKeyUp)};
  return {key(VK_CONTROL, 0), key(VK_SHIFT, 0),      key('V', 0),
          key('V', kKeyUp),   key(VK_SHIFT, kKeyUp), key(VK_CONTROL, kKeyUp)};
}

std::vector<keyboardInput> pasteSequence(unsigned held, PasteChord chord) {
  std::vector<keyboardInput> records;
  if (held & (HeldLeftAlt | HeldRightAlt | HeldLeftWin | HeldRightWin)) {
    records.push_back(key(kNeutralKey, 0));
    records.push_back(key(kNeutralKey, kKeyUp));
  }
  for (const Modifier& m : kModifiers)
    if (held & m.bit) records.push_back(key(m.vk, kKeyUp | m.extended));
  for (const keyboardInput& record : chordRecords(chord)) records.push_back(record);
  return records;
}

}  // namespace win

namespace {

std::mutex g_foregroundMutex;
HWND savedForeground = nullptr;

HWND saved() {
  std::lock_guard lock(g_foregroundMutex);
  return savedForeground;
}

// The process's integrity level (0x2000 medium, 0x3000 high); -1 when its token is closed
// to us.
long integrityLevel(HANDLE process) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return -1;
  long level = -1;
  DWORD size = 0;
  GetTokenInformation(token, TokenIntegrityLevel, nullptr, 0, &size);
  std::vector<BYTE> buffer(size);
  if (size && GetTokenInformation(token, TokenIntegrityLevel, buffer.data(), size, &size)) {
    PSID sid = reinterpret_cast<TOKEN_MANDATORY_LABEL*>(buffer.data())->Label.Sid;
    level = long(*GetSidSubAuthority(sid, DWORD(*GetSidSubAuthorityCount(sid) - 1)));
  }
  CloseHandle(token);
  return level;
}

// The system drops input to a window of a higher integrity level (a program run as
// administrator) without saying so: SendInput still reports every record inserted.
bool foregroundAboveUs() {
  DWORD pid = 0;
  GetWindowThreadProcessId(GetForegroundWindow(), &pid);
  if (pid == 0 || pid == GetCurrentProcessId()) return false;
  const long ours = integrityLevel(GetCurrentProcess());
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!process) return false;
  const long theirs = integrityLevel(process);
  CloseHandle(process);
  // A token we may not read belongs to an elevated or protected program.
  if (theirs < 0) return ours >= 0 && ours < SECURITY_MANDATORY_HIGH_RID;
  return theirs > ours;
}

constexpr char kElevatedTarget[] =
    "the target window may run as administrator, which takes no input from this program";

}  // namespace

void rememberForeground() {
  HWND window = GetForegroundWindow();
  // Opened from the tray, the foreground is our own menu: focus must go back to the
  // program that was in front before it.
  DWORD pid = 0;
  if (window && GetWindowThreadProcessId(window, &pid) && pid == GetCurrentProcessId()) return;
  std::lock_guard lock(g_foregroundMutex);
  savedForeground = window;
}

void restoreForeground() {
  if (HWND window = saved()) SetForegroundWindow(window);
}

// The console host (ConsoleWindowClass) and the terminal (CASCADIA_HOSTING_WINDOW_CLASS)
// paste on Ctrl+V since Windows 10, so every window keeps the one keystroke here.
PasteChord pasteChord() {
  return PasteChord::CtrlV;
}

std::string sendPaste(PasteChord chord) {
  // Typed into whatever window the system chose instead, Ctrl+V could land anywhere.
  if (HWND window = saved()) {
    if (!IsWindow(window)) return "the window to paste into no longer exists";
    if (GetForegroundWindow() != window) return "another window than the one to paste into is in front";
  }
  std::vector<win::keyboardInput> records = win::pasteSequence(win::heldModifiers(), chord);
  const UINT count = UINT(records.size());
  const UINT sent = SendInput(count, reinterpret_cast<INPUT*>(records.data()), sizeof(win::keyboardInput));
  const DWORD error = GetLastError();
  const bool above = foregroundAboveUs();
  if (sent == count && !above) return {};
  if (sent == count) return std::string("could not paste: ") + kElevatedTarget;
  std::string message = "could not paste: " + win::systemMessage(error);
  if (above) message += "; " + std::string(kElevatedTarget);
  return message;
}

}  // namespace sys
