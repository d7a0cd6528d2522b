// The clipboard through Win32, named and converted the way the capture expects on every
// platform, and the marks that keep a copy out of the history. Data on the clipboard
// comes from other processes: sizes are taken from the system, never from the data.
#include "system/system.h"
#include "system/html_windows.h"
#include "system/image_windows.h"
#include "system/text_windows.h"
#include "system/thread_windows.h"

#include <windows.h>

#include <shlobj.h>

#include <algorithm>
#include <cstring>

namespace sys {

namespace {

// Translates between the Win32 clipboard and platform-neutral content: format names such as
// text/plain, UTF-8 text with LF line ends, HTML fragments, PNG bytes and file paths. Readers open
// the clipboard in a short scope, copy a format's global memory into a vector and do the
// conversion after closing it. Writing goes the other way: writeClipboard first builds a global
// memory block per format, then opens, empties and fills the clipboard on the thread that owns its
// window. A block is freed here until the system accepts it, and from then on it belongs to the
// system.
constexpr int kOpenTries = 10;
// Ten failed tries with 5 ms after each ask for about 50 ms of waiting before the caller is told
// that the clipboard is busy.
constexpr DWORD kOpenRetryMs = 5;

// Registering a name again returns the same number, in other programs too, so this and pngFormat
// can be called at each use.
UINT htmlFormat() {
  return RegisterClipboardFormatW(L"HTML Format");
}
UINT pngFormat() {
  return RegisterClipboardFormatW(L"PNG");
}

// Another program may hold the clipboard open for a moment: a few short retries.
class OpenClipboardScope {
public:
  // The owner matters for writing: EmptyClipboard gives the clipboard to the window it was opened
  // with. Readers pass none.
  explicit OpenClipboardScope(HWND owner = nullptr) {
    for (int i = 0; i < kOpenTries && !m_open; ++i) {
      m_open = OpenClipboard(owner) != FALSE;
      if (!m_open) Sleep(kOpenRetryMs);
    }
    if (!m_open) m_error = GetLastError();
  }
  ~OpenClipboardScope() {
    // Closing depends on m_open, so a scope that failed to open leaves the clipboard alone.
    if (m_open) CloseClipboard();
  }
  OpenClipboardScope(const OpenClipboardScope&) = delete;
  OpenClipboardScope& operator=(const OpenClipboardScope&) = delete;
  explicit operator bool() const { return m_open; }
  DWORD error() const { return m_error; }

private:
  bool m_open = false;
  DWORD m_error = 0;
};

// A format's bytes, with the clipboard open; absent when it is not there or unreadable.
std::optional<std::vector<std::uint8_t>> formatBytes(UINT format) {
  // The handle stays the clipboard's property: it is locked, copied and unlocked, but not freed.
  HANDLE data = GetClipboardData(format);
  if (!data) return std::nullopt;
  // This is the size of the allocation, which can exceed what the other program stored. The
  // callers cut the surplus themselves.
  const SIZE_T size = GlobalSize(data);
  const void* bytes = GlobalLock(data);
  if (!bytes) return std::nullopt;
  const auto* begin = static_cast<const std::uint8_t*>(bytes);
  std::vector<std::uint8_t> out(begin, begin + size);
  GlobalUnlock(data);
  return out;
}

std::optional<std::vector<std::uint8_t>> readFormat(UINT format) {
  // A caller that already holds the clipboard uses formatBytes, as clipboardPng does. A second
  // scope would close the clipboard as it ends, while the caller still needs it.
  const OpenClipboardScope open;
  if (!open) return std::nullopt;
  return formatBytes(format);
}

// UTF-16 up to the first NUL (or the end of the block).
std::wstring wideText(const std::vector<std::uint8_t>& bytes) {
  // The division drops an odd last byte: 7 bytes give 3 characters.
  std::wstring text(bytes.size() / sizeof(wchar_t), L'\0');
  std::memcpy(text.data(), bytes.data(), text.size() * sizeof(wchar_t));
  // Without a NUL, find returns npos, the largest value, and min then keeps the full length.
  text.resize(std::min(text.size(), text.find(L'\0')));
  return text;
}

// The system may hand back a block larger than what was put there: a PNG ends with its
// IEND chunk. Bytes that do not parse as PNG chunks are left as they are.
void trimAfterIend(std::vector<std::uint8_t>& png) {
  static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (png.size() < 8 || std::memcmp(png.data(), signature, 8) != 0) return;
  std::size_t pos = 8;
  // A chunk takes 12 bytes besides its data: length, type and checksum, four each. The first
  // starts at 8, after the signature, and an IHDR with 13 bytes of data puts the next one at 8 +
  // 12 + 13 = 33.
  while (pos + 12 <= png.size()) {
    const std::uint64_t length =
        (std::uint64_t(png[pos]) << 24) | (png[pos + 1] << 16) | (png[pos + 2] << 8) | png[pos + 3];
    // Added in 64 bits, so that even the largest 32-bit length cannot wrap round and pass the
    // check below.
    const std::uint64_t next = pos + 12 + length;
    if (next > png.size()) return;
    if (std::memcmp(png.data() + pos + 4, "IEND", 4) == 0) {
      png.resize(std::size_t(next));
      return;
    }
    pos = std::size_t(next);
  }
}

// Whichever bitmap the copying program put there: the other one is the system's conversion,
// listed after it.
UINT originalBitmapFormat() {
  // Must be called with the clipboard open. Zero starts the enumeration and zero ends it.
  for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f))
    if (f == CF_DIBV5 || f == CF_DIB) return f;
  return 0;
}

// Reads a DROPFILES block: a header, then from the offset pFiles a list of NUL-terminated paths
// closed by an empty one. A block too short for the header, or an offset outside it, gives no
// paths.
std::vector<std::string> dropPaths(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::string> paths;
  if (bytes.size() < sizeof(DROPFILES)) return paths;
  DROPFILES header;
  // Copied out, since a byte vector makes no promise about the alignment of a structure inside it.
  std::memcpy(&header, bytes.data(), sizeof header);
  if (header.pFiles < sizeof header || header.pFiles >= bytes.size()) return paths;
  if (header.fWide) {
    const std::size_t count = (bytes.size() - header.pFiles) / sizeof(wchar_t);
    std::wstring all(count, L'\0');
    std::memcpy(all.data(), bytes.data() + header.pFiles, count * sizeof(wchar_t));
    // For a, NUL, b, NUL, NUL the paths start at 0 and 2, and the NUL at 4 ends the loop. A list
    // cut off without its NUL ends at the last character.
    for (std::size_t pos = 0; pos < all.size() && all[pos] != L'\0';) {
      const std::size_t end = std::min(all.size(), all.find(L'\0', pos));
      paths.push_back(win::narrow(all.data() + pos, end - pos));
      pos = end + 1;
    }
  } else {
    const std::string all(reinterpret_cast<const char*>(bytes.data()) + header.pFiles,
                          bytes.size() - header.pFiles);
    for (std::size_t pos = 0; pos < all.size() && all[pos] != '\0';) {
      const std::size_t end = std::min(all.size(), all.find('\0', pos));
      const std::string ansi = all.substr(pos, end - pos);
      // The first call only measures. As the length is passed explicitly, the result counts no
      // terminator.
      const int n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), int(ansi.size()), nullptr, 0);
      std::wstring wide(std::size_t(std::max(n, 0)), L'\0');
      if (n > 0) MultiByteToWideChar(CP_ACP, 0, ansi.data(), int(ansi.size()), wide.data(), n);
      paths.push_back(win::narrow(wide));
      pos = end + 1;
    }
  }
  return paths;
}

// --- writing -------------------------------------------------------------------------

struct Block {
  // The memory is null when the allocation failed, and again once the clipboard has taken it over.
  // freeBlocks relies on that.
  UINT format;
  HGLOBAL memory;
};

HGLOBAL globalCopy(const void* data, std::size_t size) {
  // SetClipboardData requires movable memory, which is why the block has to be locked to get an
  // address. The caller owns the result.
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!memory) return nullptr;
  void* target = GlobalLock(memory);
  if (!target) {
    GlobalFree(memory);
    return nullptr;
  }
  std::memcpy(target, data, size);
  GlobalUnlock(memory);
  return memory;
}

std::wstring withCrLf(const std::wstring& text) {
  std::wstring out;
  out.reserve(text.size() + text.size() / 16);
  for (const wchar_t c : text) {
    // Three characters, a, LF, b, become four: a, CR, LF, b. clipboardText undoes this when
    // reading.
    if (c == L'\n') out += L'\r';
    out += c;
  }
  return out;
}

// The counterpart of dropPaths. Two paths of four characters take 5 + 5 + 1 = 11 wide characters
// after the header, the last being the NUL that closes the list.
std::vector<std::uint8_t> dropFiles(const std::vector<std::string>& paths) {
  std::wstring list;
  for (const std::string& path : paths) list += win::widen(path) + L'\0';
  list += L'\0';
  DROPFILES header{};
  header.pFiles = sizeof header;
  header.fWide = TRUE;
  std::vector<std::uint8_t> bytes(sizeof header + list.size() * sizeof(wchar_t));
  std::memcpy(bytes.data(), &header, sizeof header);
  std::memcpy(bytes.data() + sizeof header, list.data(), list.size() * sizeof(wchar_t));
  return bytes;
}

void freeBlocks(std::vector<Block>& blocks) {
  for (const Block& block : blocks)
    if (block.memory) GlobalFree(block.memory);
  blocks.clear();
}

// The clipboard's owner: a window that always answers the messages other programs' clipboard
// calls send it, whichever thread writes.
win::MessageThread& ownerThread() {
  static win::MessageThread thread(L"VellumboxClipboard", nullptr);
  return thread;
}

}  // namespace

bool clipboardExcluded() {
  for (const wchar_t* mark : {L"ExcludeClipboardContentFromMonitorProcessing", L"Clipboard Viewer Ignore"}) {
    const UINT format = RegisterClipboardFormatW(mark);
    // For these two marks being present is enough; their content is not read. The test works
    // without opening the clipboard.
    if (format && IsClipboardFormatAvailable(format)) return true;
  }
  // Password managers keep their copies out of the system's clipboard history this way.
  const UINT history = RegisterClipboardFormatW(L"CanIncludeInClipboardHistory");
  if (!history || !IsClipboardFormatAvailable(history)) return false;
  const std::optional<std::vector<std::uint8_t>> value = readFormat(history);
  // A value that cannot be read or is shorter than a DWORD does not exclude the copy.
  if (!value || value->size() < sizeof(DWORD)) return false;
  DWORD allowed = 1;
  std::memcpy(&allowed, value->data(), sizeof allowed);
  // Here the value decides: 0 keeps the copy out, 1 lets it in.
  return allowed == 0;
}

// Names come in the clipboard's order, each once. Unicode text, HTML, then the system's own
// CF_TEXT and CF_OEMTEXT give text/plain and text/html. An empty list also stands for a clipboard
// that could not be opened.
std::vector<std::string> clipboardFormats() {
  const OpenClipboardScope open;
  if (!open) return {};
  const UINT html = htmlFormat();
  const UINT png = pngFormat();
  std::vector<std::string> names;
  auto add = [&names](std::string name) {
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
  };
  for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f)) {
    if (f == CF_HDROP) {
      add("text/uri-list");
    } else if (f == CF_UNICODETEXT || f == CF_TEXT || f == CF_OEMTEXT) {
      add("text/plain");
    } else if (f == html) {
      add("text/html");
    } else if (f == png || f == CF_DIB || f == CF_DIBV5) {
      add("image/png");
    } else if (f >= 0xC000) {
      wchar_t name[256];
      const int n = GetClipboardFormatNameW(f, name, 256);
      if (n > 0) add(win::narrow(name, std::size_t(n)));
    }
  }
  return names;
}

std::optional<std::string> clipboardText() {
  const std::optional<std::vector<std::uint8_t>> bytes = readFormat(CF_UNICODETEXT);
  if (!bytes) return std::nullopt;
  const std::wstring text = wideText(*bytes);
  std::wstring lf;
  lf.reserve(text.size());
  // A CR is dropped only directly before an LF: a CR LF b CR c becomes a LF b CR c.
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n')) lf += text[i];
  return win::narrow(lf);
}

std::optional<std::string> clipboardHtml() {
  const std::optional<std::vector<std::uint8_t>> bytes = readFormat(htmlFormat());
  if (!bytes) return std::nullopt;
  std::string data(bytes->begin(), bytes->end());
  // The block may run on past the text, so it is cut at the first NUL.
  data.resize(std::min(data.size(), data.find('\0')));
  return win::htmlFragment(data);
}

std::optional<std::vector<std::uint8_t>> clipboardPng() {
  std::optional<std::vector<std::uint8_t>> bitmap;
  bool version5 = false;
  {
    const OpenClipboardScope open;
    if (!open) return std::nullopt;
    // A PNG from the copying program is taken before a bitmap, as it needs no conversion. An empty
    // one falls through to the bitmap.
    if (std::optional<std::vector<std::uint8_t>> png = formatBytes(pngFormat()); png && !png->empty()) {
      trimAfterIend(*png);
      return png;
    }
    const UINT format = originalBitmapFormat();
    if (!format) return std::nullopt;
    version5 = format == CF_DIBV5;
    bitmap = formatBytes(format);
  }
  // Converted with the clipboard closed: encoding a large picture takes a while.
  if (!bitmap) return std::nullopt;
  const win::Pixels pixels = win::pixelsFromDib(bitmap->data(), bitmap->size(), version5);
  if (pixels.bgra.empty()) return std::nullopt;
  std::vector<std::uint8_t> png = win::encodePng(pixels);
  if (png.empty()) return std::nullopt;
  return png;
}

std::optional<std::vector<std::string>> clipboardFiles() {
  const std::optional<std::vector<std::uint8_t>> bytes = readFormat(CF_HDROP);
  if (!bytes) return std::nullopt;
  return dropPaths(*bytes);
}

// Returns an empty string on success and a message otherwise.
std::string writeClipboard(const ClipboardWrite& content) {
  // Everything is prepared before the clipboard is opened, so it stays open only briefly.
  std::vector<Block> blocks;
  auto add = [&blocks](UINT format, const void* data, std::size_t size) {
    // The block is recorded even when its memory is null. After one failure, the && at the call
    // sites skips the remaining allocations.
    blocks.push_back({format, globalCopy(data, size)});
    return blocks.back().memory != nullptr;
  };
  bool allocated = true;
  if (!content.text.empty()) {
    const std::wstring text = withCrLf(win::widen(content.text));
    // The extra character copies the terminating NUL, which readers of this format look for.
    allocated = allocated && add(CF_UNICODETEXT, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
  }
  if (!content.html.empty()) {
    const std::string document = win::htmlDocument(content.html);
    allocated = allocated && add(htmlFormat(), document.c_str(), document.size() + 1);
  }
  if (!content.png.empty()) {
    const win::Pixels pixels = win::decodePng(content.png.data(), content.png.size());
    if (pixels.bgra.empty()) {
      freeBlocks(blocks);
      return "the image is not a PNG that can be decoded";
    }
    const std::vector<std::uint8_t> dib = win::dibV5FromPixels(pixels);
    // The original bytes go under the PNG name, and a bitmap follows for programs that do not know
    // it.
    allocated = allocated && add(pngFormat(), content.png.data(), content.png.size());
    allocated = allocated && add(CF_DIBV5, dib.data(), dib.size());
  }
  if (!content.files.empty()) {
    const std::vector<std::uint8_t> drop = dropFiles(content.files);
    allocated = allocated && add(CF_HDROP, drop.data(), drop.size());
  }
  if (!allocated) {
    freeBlocks(blocks);
    return "could not write to the clipboard: out of memory";
  }

  std::string error;
  const bool ran = ownerThread().call([&](HWND owner) {
    const OpenClipboardScope open(owner);
    if (!open) {
      error = "could not open the clipboard: " + win::systemMessage(open.error());
      return;
    }
    // This also makes the window the clipboard's owner, so it has to come before SetClipboardData.
    if (!EmptyClipboard()) {
      error = "could not write to the clipboard: " + win::systemMessage(GetLastError());
      return;
    }
    for (Block& block : blocks) {
      if (!SetClipboardData(block.format, block.memory)) {
        error = "could not write to the clipboard: " + win::systemMessage(GetLastError());
        // Formats already set stay on the clipboard, and the blocks not yet handed over are freed
        // after the call.
        return;
      }
      block.memory = nullptr;  // the system owns it now
    }
  });
  // Accepted blocks were set to null above, so this frees just those the system did not take.
  freeBlocks(blocks);
  if (!ran) return "could not create the clipboard window";
  return error;
}

}  // namespace sys
