// Writing back: what the seam puts on the clipboard, read with raw Win32 calls as other
// programs read it, and read through the seam again as the next capture does, which must
// find the same content (the own-write hash depends on it).
#include "support.h"
#include "system/system.h"
#include "system/text_windows.h"

#include <shellapi.h>

#include <gtest/gtest.h>

#include <cstring>

using support::Bytes;

namespace {

std::wstring rawText() {
  const Bytes bytes = support::readRaw(CF_UNICODETEXT);
  std::wstring text(bytes.size() / 2, L'\0');
  std::memcpy(text.data(), bytes.data(), text.size() * 2);
  return text.substr(0, text.find(L'\0'));
}

std::vector<UINT> formatsInOrder() {
  std::vector<UINT> formats;
  if (!OpenClipboard(nullptr)) return formats;
  for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f)) formats.push_back(f);
  CloseClipboard();
  return formats;
}

// The header value after "Name:" in an "HTML Format" document; -1 when it is missing.
long headerValue(const std::string& document, const std::string& name) {
  const std::size_t at = document.find("\n" + name + ":");
  const std::size_t start = document.rfind(name + ":", 0) == 0 ? 0 : at;
  if (start == std::string::npos) return -1;
  return std::strtol(document.c_str() + document.find(':', start) + 1, nullptr, 10);
}

}  // namespace

struct TextCase {
  const char* name;
  std::string text;
  std::wstring raw;
};

class WriteText : public testing::TestWithParam<TextCase> {};

TEST_P(WriteText, CrLfOnTheClipboardAndTheSameTextReadBack) {
  ASSERT_EQ(sys::writeClipboard({GetParam().text, {}, {}, {}}), "");
  EXPECT_EQ(rawText(), GetParam().raw);
  EXPECT_EQ(sys::clipboardText(), GetParam().text);
  // Owned by this process, so the capture names the foreground program as the source.
  DWORD pid = 0;
  GetWindowThreadProcessId(GetClipboardOwner(), &pid);
  EXPECT_EQ(pid, GetCurrentProcessId());
}

INSTANTIATE_TEST_SUITE_P(Table, WriteText,
                         testing::Values(TextCase{"LineFeeds", "one\ntwo\n", L"one\r\ntwo\r\n"},
                                         TextCase{"CarriageReturnsKept", "a\r\nb\rc", L"a\r\r\nb\rc"},
                                         TextCase{"BeyondAscii", "\xc3\xa9 \xf0\x9f\x98\x80",
                                                  L"\u00e9 \U0001F600"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Text first, then "HTML Format" whose offsets point at the document, the fragment and the end.
TEST(WriteHtml, HeaderOffsetsAroundTheFragment) {
  const std::string fragment = "<p>caf\xc3\xa9 <i>\xe6\x96\x87</i></p>";
  ASSERT_EQ(sys::writeClipboard({"caf\xc3\xa9", fragment, {}, {}}), "");
  const UINT html = support::registered(L"HTML Format");
  const std::vector<UINT> formats = formatsInOrder();
  ASSERT_GE(formats.size(), 2u);
  EXPECT_EQ(formats[0], UINT(CF_UNICODETEXT));
  EXPECT_EQ(formats[1], html);

  const Bytes bytes = support::readRaw(html);
  const std::string document(bytes.begin(), std::find(bytes.begin(), bytes.end(), '\0'));
  EXPECT_EQ(document.rfind("Version:", 0), 0u);
  const long startHtml = headerValue(document, "StartHTML"), endHtml = headerValue(document, "EndHTML");
  const long startFragment = headerValue(document, "StartFragment"),
             endFragment = headerValue(document, "EndFragment");
  ASSERT_GT(startHtml, 0);
  EXPECT_EQ(document.compare(std::size_t(startHtml), 6, "<html>"), 0);
  EXPECT_EQ(endHtml, long(document.size()));
  ASSERT_GE(startFragment, startHtml);
  ASSERT_GE(endFragment, startFragment);
  EXPECT_EQ(document.substr(std::size_t(startFragment), std::size_t(endFragment - startFragment)), fragment);

  EXPECT_EQ(rawText(), L"caf\u00e9");
  EXPECT_EQ(sys::clipboardHtml(), fragment);
}

// "PNG" byte for byte, and a version 5 bitmap with the picture's alpha for programs that
// read only bitmaps; the system derives the classic bitmap from it.
TEST(WritePng, PngAndBitmap) {
  const Bytes& png = support::testPng();
  ASSERT_EQ(sys::writeClipboard({{}, {}, png, {}}), "");
  EXPECT_EQ(support::readRaw(support::registered(L"PNG")), png);
  EXPECT_EQ(sys::clipboardPng(), png);

  const Bytes dib = support::readRaw(CF_DIBV5);
  ASSERT_GE(dib.size(), sizeof(BITMAPV5HEADER) + 8);
  BITMAPV5HEADER header;
  std::memcpy(&header, dib.data(), sizeof header);
  EXPECT_EQ(header.bV5Width, 2);
  EXPECT_EQ(std::abs(header.bV5Height), 1);
  EXPECT_EQ(header.bV5BitCount, 32);
  EXPECT_EQ(header.bV5AlphaMask, 0xff000000u);
  const std::uint8_t* pixels = dib.data() + header.bV5Size;
  EXPECT_EQ((std::vector<int>{pixels[0], pixels[1], pixels[2], pixels[3]}),
            (std::vector<int>{95, 52, 240, 255}));
  EXPECT_EQ(pixels[7], 0);

  const Bytes classic = support::readRaw(CF_DIB);
  ASSERT_GE(classic.size(), sizeof(BITMAPINFOHEADER));
  BITMAPINFOHEADER info;
  std::memcpy(&info, classic.data(), sizeof info);
  EXPECT_EQ(info.biWidth, 2);
}

// A picture that does not decode is refused before the clipboard is touched.
TEST(WritePng, UndecodableIsRefusedAndTheClipboardKept) {
  ASSERT_EQ(sys::writeClipboard({"before", {}, {}, {}}), "");
  EXPECT_NE(sys::writeClipboard({{}, {}, Bytes{0x89, 'P', 'N', 'G', 1, 2, 3}, {}}), "");
  EXPECT_EQ(rawText(), L"before");
}

// A file drop the shell's own reader takes apart into the same paths, in order.
TEST(WriteFiles, DropReadByTheShell) {
  const std::vector<std::string> paths = {
      "C:\\z\\last.txt", "C:\\a folder\\\xc3\xa9t\xc3\xa9 \xe6\x96\x87.png", "\\\\server\\share\\x"};
  ASSERT_EQ(sys::writeClipboard({{}, {}, {}, paths}), "");
  ASSERT_TRUE(OpenClipboard(nullptr));
  auto drop = static_cast<HDROP>(GetClipboardData(CF_HDROP));
  ASSERT_NE(drop, nullptr);
  std::vector<std::string> read;
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    wchar_t path[MAX_PATH];
    const UINT n = DragQueryFileW(drop, i, path, MAX_PATH);
    read.push_back(sys::win::narrow(path, n));
  }
  CloseClipboard();
  EXPECT_EQ(read, paths);
  EXPECT_EQ(sys::clipboardFiles(), paths);
}
