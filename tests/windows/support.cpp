/*
 * Runs clipboard writes, clipboard reads, PNG decoding and helper processes for the Win32 tests
 * through direct system calls. Writes go through one window on a message thread that is created on
 * first use and shared by later calls, so the clipboard keeps a living owner between tests. A
 * helper process is tied to its object by two named events: start() waits on the first, and stop()
 * sets the second before closing the process handles.
 */
#include "support.h"

#include "system/text_windows.h"
#include "system/thread_windows.h"

#include <wincodec.h>

#include <cstring>
#include <vector>

namespace support {

std::wstring ownPath() {
  std::vector<wchar_t> buffer(32768);
  // The returned length leaves out the terminating NUL, and a failure gives 0 and so an empty
  // path.
  const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
  return std::wstring(buffer.data(), n);
}

std::wstring binDir() {
  const std::wstring path = ownPath();
  // The separator itself is dropped, so callers add their own before a file name.
  return path.substr(0, path.find_last_of(L"\\/"));
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs) {
  const ULONGLONG deadline = GetTickCount64() + ULONGLONG(timeoutMs);
  // The condition is tested before the clock, so even a timeout of 0 tries it once.
  while (!condition()) {
    if (GetTickCount64() > deadline) return false;
    Sleep(10);
  }
  return true;
}

bool putClipboard(const std::vector<std::pair<UINT, Bytes>>& formats) {
  static sys::win::MessageThread owner(L"VellumboxTestClipboard", nullptr);
  bool ok = false;
  owner.call([&](HWND window) {
    if (!OpenClipboard(window)) return;
    // Emptying makes this window the owner and drops the earlier formats; an empty list therefore
    // just clears the clipboard.
    ok = EmptyClipboard() != FALSE;
    for (const auto& [format, bytes] : formats) {
      HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
      if (!bytes.empty()) std::memcpy(GlobalLock(memory), bytes.data(), bytes.size());
      GlobalUnlock(memory);
      // Once this succeeds the system owns the memory, so it is not freed here. After one failure
      // the remaining formats are not set.
      ok = ok && SetClipboardData(format, memory) != nullptr;
    }
    CloseClipboard();
  });
  return ok;
}

// A 2 x 1 RGBA picture: pink, then fully transparent.
const Bytes& testPng() {
  // Being local to the function, the array is built on first call and can serve static
  // initializers in other files.
  static const Bytes png = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d,
                            0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01,
                            0x08, 0x06, 0x00, 0x00, 0x00, 0xf4, 0x22, 0x7f, 0x8a, 0x00, 0x00, 0x00,
                            0x0f, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0x60, 0x12, 0xff,
                            0x9f, 0x01, 0x08, 0x00, 0x10, 0x2a, 0x02, 0x83, 0x6c, 0xb7, 0x8f, 0xc9,
                            0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
  return png;
}

UINT registered(const wchar_t* name) {
  return RegisterClipboardFormatW(name);
}

Bytes bytesOf(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

Bytes wideBytes(const std::wstring& text) {
  const auto* begin = reinterpret_cast<const std::uint8_t*>(text.c_str());
  // The extra character is the NUL: two characters give (2 + 1) * 2 = 6 bytes.
  return Bytes(begin, begin + (text.size() + 1) * sizeof(wchar_t));
}

Bytes readRaw(UINT format) {
  Bytes out;
  if (!OpenClipboard(nullptr)) return out;
  if (HANDLE data = GetClipboardData(format)) {
    const auto* bytes = static_cast<const std::uint8_t*>(GlobalLock(data));
    // The block belongs to the clipboard, so it is copied before closing. GlobalSize may exceed
    // the size asked for, leaving extra bytes at the end.
    if (bytes) out.assign(bytes, bytes + GlobalSize(data));
    GlobalUnlock(data);
  }
  CloseClipboard();
  return out;
}

// With WIC, independently of the code under test.
Decoded decodePng(const Bytes& input) {
  // The WIC stream reads this memory in place and takes a non-const pointer, so the copy must
  // outlive the stream.
  Bytes png = input;
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  Decoded out;
  IWICImagingFactory* wic = nullptr;
  IWICStream* stream = nullptr;
  IWICBitmapDecoder* decoder = nullptr;
  IWICBitmapFrameDecode* frame = nullptr;
  IWICBitmapSource* converted = nullptr;
  // The chain stops at the first failure, leaving later pointers null for the release loop below.
  if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                 IID_IWICImagingFactory, reinterpret_cast<void**>(&wic))) &&
      SUCCEEDED(wic->CreateStream(&stream)) &&
      SUCCEEDED(stream->InitializeFromMemory(png.data(), DWORD(png.size()))) &&
      SUCCEEDED(wic->CreateDecoder(GUID_ContainerFormatPng, nullptr, &decoder)) &&
      SUCCEEDED(decoder->Initialize(stream, WICDecodeMetadataCacheOnDemand)) &&
      SUCCEEDED(decoder->GetFrame(0, &frame)) &&
      SUCCEEDED(WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, frame, &converted)) &&
      SUCCEEDED(converted->GetSize(&out.width, &out.height))) {
    out.bgra.resize(std::size_t(out.width) * out.height * 4);
    if (FAILED(converted->CopyPixels(nullptr, out.width * 4, UINT(out.bgra.size()), out.bgra.data())))
      out = Decoded{};
  }
  for (IUnknown* p :
       {static_cast<IUnknown*>(converted), static_cast<IUnknown*>(frame), static_cast<IUnknown*>(decoder),
        static_cast<IUnknown*>(stream), static_cast<IUnknown*>(wic)})
    if (p) p->Release();
  // Only a successful initialization is balanced, and only after the interfaces are released.
  if (SUCCEEDED(com)) CoUninitialize();
  return out;
}

std::vector<int> Decoded::at(UINT x, UINT y) const {
  const std::size_t i = (std::size_t(y) * width + x) * 4;
  // Checked before any byte is read, so an undecoded image yields an empty list. In a 2 x 1 image,
  // pixel (1, 0) starts at byte 4.
  if (x >= width || y >= height) return {};
  return {bgra[i], bgra[i + 1], bgra[i + 2], bgra[i + 3]};
}

HWND Child::window() const {
  struct Search {
    DWORD pid;
    HWND found;
  } search{m_process.dwProcessId, nullptr};
  // The callback must be captureless to convert to a function pointer, so its state travels
  // through the LPARAM; returning FALSE ends the search.
  EnumWindows(
      [](HWND window, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<Search*>(param);
        DWORD pid = 0;
        GetWindowThreadProcessId(window, &pid);
        if (pid != s->pid || !IsWindowVisible(window)) return TRUE;
        s->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

bool Child::start(const std::wstring& exe, const std::wstring& mode) {
  static int counter = 0;
  // Process id plus counter keeps names distinct between runs and helpers: the second start in
  // process 1234 gets "1234-2".
  const std::wstring tag = std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++counter);
  const std::wstring readyName = L"Local\\vellumbox-test-ready-" + tag;
  const std::wstring quitName = L"Local\\vellumbox-test-quit-" + tag;
  // Both events exist before the process starts, because the helper opens them by name. They are
  // manual-reset, so they stay set once signaled.
  m_ready = CreateEventW(nullptr, TRUE, FALSE, readyName.c_str());
  m_quit = CreateEventW(nullptr, TRUE, FALSE, quitName.c_str());
  // Only the path is quoted, so the mode must be a single word. CreateProcessW may modify this
  // buffer.
  std::wstring commandLine = L"\"" + exe + L"\" " + mode + L" " + readyName + L" " + quitName;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &m_process)) {
    m_error = "CreateProcessW: " + sys::win::systemMessage(GetLastError());
    return false;
  }
  // Watching the process too reports an early exit at once instead of after 30 seconds.
  const HANDLE waits[] = {m_ready, m_process.hProcess};
  const DWORD woken = WaitForMultipleObjects(2, waits, FALSE, 30000);
  if (woken == WAIT_OBJECT_0) return true;
  m_error =
      woken == WAIT_OBJECT_0 + 1 ? "the helper ended before it was ready" : "the helper never got ready";
  return false;
}

void Child::stop() {
  if (m_quit) SetEvent(m_quit);
  if (m_process.hProcess) {
    if (WaitForSingleObject(m_process.hProcess, 10000) != WAIT_OBJECT_0)
      TerminateProcess(m_process.hProcess, 1);
    CloseHandle(m_process.hProcess);
    CloseHandle(m_process.hThread);
    // Clearing the handles lets the destructor call stop() again harmlessly; pid() is 0 from here
    // on.
    m_process = {};
  }
}

Child::~Child() {
  stop();
  if (m_ready) CloseHandle(m_ready);
  if (m_quit) CloseHandle(m_quit);
}

}  // namespace support
