// The clipboard as another program leaves it, put there with raw Win32 calls, and read
// back through the seam under the names and in the forms the capture expects.
#include "support.h"
#include "system/system.h"

#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iomanip>
#include <sstream>

using support::Bytes;

namespace {

const Bytes& kPng = support::testPng();

bool has(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

void putText(const std::wstring& text) {
  ASSERT_TRUE(support::putClipboard({{CF_UNICODETEXT, support::wideBytes(text)}}));
}

}  // namespace

// --- Text --------------------------------------------------------------------------------

struct TextCase {
  const char* name;
  std::wstring clipboard;  // without the terminating NUL, which putClipboard adds
  std::string read;
};

class ClipboardText : public testing::TestWithParam<TextCase> {};

TEST_P(ClipboardText, UpToTheFirstNulWithLineFeeds) {
  putText(GetParam().clipboard);
  EXPECT_TRUE(has(sys::clipboardFormats(), "text/plain"));
  EXPECT_EQ(sys::clipboardText(), GetParam().read);
}

INSTANTIATE_TEST_SUITE_P(Table, ClipboardText,
                         testing::Values(TextCase{"CrLf", L"one\r\ntwo\r\n", "one\ntwo\n"},
                                         TextCase{"EmbeddedNul", std::wstring(L"kept\r\n\0dropped", 15),
                                                  "kept\n"},
                                         TextCase{"LoneCrAndLf", L"a\rb\nc\r\r\n", "a\rb\nc\r\n"},
                                         TextCase{"BeyondAscii", L"\u00e9t\u00e9 \u6587 \U0001F600",
                                                  "\xc3\xa9t\xc3\xa9 \xe6\x96\x87 \xf0\x9f\x98\x80"}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- HTML --------------------------------------------------------------------------------

struct HtmlCase {
  const char* name;
  const char* startFragment;  // the header's values as written; null leaves the line out
  const char* endFragment;
  bool readsFragment;
};

class ClipboardHtml : public testing::TestWithParam<HtmlCase> {};

// A header, then "<html><body>", the fragment, and the end. Every value in the table has
// ten characters, so the header's length, and with it the good offsets, are known first.
TEST_P(ClipboardHtml, FragmentBetweenTheOffsets) {
  const std::string fragment = "<b>bold</b> \xc3\xa9";
  const std::string before = "<html><body><!--StartFragment-->";
  const std::string after = "<!--EndFragment--></body></html>";
  auto header = [](const char* start, const char* end) {
    std::string h = "Version:0.9\r\nStartHTML:0000000000\r\nEndHTML:0000000000\r\n";
    if (start) h += std::string("StartFragment:") + start + "\r\n";
    if (end) h += std::string("EndFragment:") + end + "\r\n";
    return h;
  };
  const char* placeholder = "0000000000";
  const std::size_t start =
      header(GetParam().startFragment ? placeholder : nullptr, GetParam().endFragment ? placeholder : nullptr)
          .size() +
      before.size();
  const std::string goodStart = (std::ostringstream() << std::setw(10) << std::setfill('0') << start).str();
  const std::string goodEnd =
      (std::ostringstream() << std::setw(10) << std::setfill('0') << start + fragment.size()).str();
  auto value = [](const char* v, const std::string& good) {
    return v && std::string(v) == "good" ? good.c_str() : v;
  };
  const std::string document =
      header(value(GetParam().startFragment, goodStart), value(GetParam().endFragment, goodEnd)) + before +
      fragment + after;
  Bytes bytes = support::bytesOf(document);
  bytes.push_back(0);
  ASSERT_TRUE(support::putClipboard(
      {{CF_UNICODETEXT, support::wideBytes(L"bold")}, {support::registered(L"HTML Format"), bytes}}));

  const std::vector<std::string> names = sys::clipboardFormats();
  EXPECT_TRUE(has(names, "text/html"));
  EXPECT_FALSE(has(names, "HTML Format"));
  EXPECT_EQ(sys::clipboardHtml(), GetParam().readsFragment ? fragment : std::string());
}

INSTANTIATE_TEST_SUITE_P(Table, ClipboardHtml,
                         testing::Values(HtmlCase{"Good", "good", "good", true},
                                         HtmlCase{"MissingStart", nullptr, "good", false},
                                         HtmlCase{"MissingEnd", "good", nullptr, false},
                                         HtmlCase{"EndBeforeStart", "0000000300", "0000000200", false},
                                         HtmlCase{"EndPastTheData", "good", "0000009999", false},
                                         HtmlCase{"NotANumber", "00000abcde", "good", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Images ------------------------------------------------------------------------------

// "PNG" is handed over byte for byte, even when a bitmap is beside it; a block that the
// system rounded up loses only what follows the picture's end.
TEST(ClipboardPng, PngBytesUnchanged) {
  Bytes bitmap(sizeof(BITMAPINFOHEADER) + 8, 0);
  ASSERT_TRUE(support::putClipboard({{support::registered(L"PNG"), kPng}, {CF_DIB, bitmap}}));
  const std::vector<std::string> names = sys::clipboardFormats();
  EXPECT_TRUE(has(names, "image/png"));
  EXPECT_FALSE(has(names, "PNG"));
  EXPECT_EQ(sys::clipboardPng(), kPng);

  Bytes padded = kPng;
  padded.resize(kPng.size() + 13, 0);
  ASSERT_TRUE(support::putClipboard({{support::registered(L"PNG"), padded}}));
  EXPECT_EQ(sys::clipboardPng(), kPng);
}

namespace {

// A 2 x 2 bitmap. Pixels are given top row first as BGRA; the rows go in bottom first
// unless topDown.
struct Bitmap {
  bool version5 = false;
  WORD bits = 32;
  bool topDown = false;
  DWORD alphaMask = 0;
  std::vector<std::vector<int>> pixels;  // top-left, top-right, bottom-left, bottom-right

  Bytes bytes() const {
    const std::size_t headerSize = version5 ? sizeof(BITMAPV5HEADER) : sizeof(BITMAPINFOHEADER);
    const std::size_t stride = ((2 * bits + 31) / 32) * 4;
    Bytes out(headerSize + stride * 2, 0);
    BITMAPV5HEADER h{};
    h.bV5Size = DWORD(headerSize);
    h.bV5Width = 2;
    h.bV5Height = topDown ? -2 : 2;
    h.bV5Planes = 1;
    h.bV5BitCount = bits;
    h.bV5Compression = version5 ? BI_BITFIELDS : BI_RGB;
    h.bV5RedMask = 0x00ff0000;
    h.bV5GreenMask = 0x0000ff00;
    h.bV5BlueMask = 0x000000ff;
    h.bV5AlphaMask = alphaMask;
    std::memcpy(out.data(), &h, headerSize);
    for (int y = 0; y < 2; ++y) {
      const int row = topDown ? y : 1 - y;
      for (int x = 0; x < 2; ++x) {
        std::uint8_t* p = out.data() + headerSize + std::size_t(row) * stride + std::size_t(x) * (bits / 8);
        for (int c = 0; c < bits / 8; ++c)
          p[c] = std::uint8_t(pixels[std::size_t(y * 2 + x)][std::size_t(c)]);
      }
    }
    return out;
  }
};

struct BitmapCase {
  const char* name;
  Bitmap bitmap;
  std::vector<std::vector<int>> read;  // BGRA, top row first
};

const std::vector<int> kRed = {0, 0, 255, 255}, kGreen = {0, 255, 0, 255}, kBlue = {255, 0, 0, 255},
                       kWhite = {255, 255, 255, 255};

}  // namespace

class ClipboardBitmap : public testing::TestWithParam<BitmapCase> {};

// Without "PNG", the bitmap the program put there comes back encoded as PNG: rows in the
// right order, channels in place, the alpha of a version 5 bitmap kept.
TEST_P(ClipboardBitmap, EncodedAsPng) {
  const Bitmap& bitmap = GetParam().bitmap;
  ASSERT_TRUE(support::putClipboard({{bitmap.version5 ? CF_DIBV5 : CF_DIB, bitmap.bytes()}}));
  EXPECT_TRUE(has(sys::clipboardFormats(), "image/png"));
  const std::optional<Bytes> png = sys::clipboardPng();
  ASSERT_TRUE(png.has_value());
  const support::Decoded image = support::decodePng(*png);
  ASSERT_EQ(image.width, 2u);
  ASSERT_EQ(image.height, 2u);
  for (UINT i = 0; i < 4; ++i) EXPECT_EQ(image.at(i % 2, i / 2), GetParam().read[i]) << "pixel " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ClipboardBitmap,
    testing::Values(
        BitmapCase{"Classic24BottomUp",
                   {false, 24, false, 0, {kRed, kGreen, kBlue, kWhite}},
                   {kRed, kGreen, kBlue, kWhite}},
        // The fourth byte of a classic bitmap is no alpha: the picture is opaque.
        BitmapCase{
            "Classic32TopDown",
            {false, 32, true, 0, {{0, 0, 255, 0x80}, {0, 255, 0, 0}, {255, 0, 0, 7}, {255, 255, 255, 0}}},
            {kRed, kGreen, kBlue, kWhite}},
        BitmapCase{
            "Version5Alpha",
            {true, 32, false, 0xff000000, {{0, 0, 0, 0}, {0, 0, 255, 128}, {255, 0, 0, 255}, {9, 9, 9, 1}}},
            {{0, 0, 0, 0}, {0, 0, 255, 128}, {255, 0, 0, 255}, {9, 9, 9, 1}}},
        // An alpha mask over alpha values that are all 0 is a writer that meant opaque.
        BitmapCase{"Version5AlphaAllZero",
                   {true,
                    32,
                    true,
                    0xff000000,
                    {{0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}, {255, 255, 255, 0}}},
                   {kRed, kGreen, kBlue, kWhite}}),
    [](const auto& info) { return std::string(info.param.name); });

// A header that promises more rows than the block holds is not read past its end.
TEST(ClipboardPng, TruncatedBitmapIsNotRead) {
  Bitmap bitmap{false, 32, false, 0, {kRed, kGreen, kBlue, kWhite}};
  Bytes bytes = bitmap.bytes();
  BITMAPINFOHEADER header;
  std::memcpy(&header, bytes.data(), sizeof header);
  header.biWidth = 4000;
  header.biHeight = 4000;
  std::memcpy(bytes.data(), &header, sizeof header);
  ASSERT_TRUE(support::putClipboard({{CF_DIB, bytes}}));
  EXPECT_FALSE(sys::clipboardPng().has_value());
}

// --- Files -------------------------------------------------------------------------------

TEST(ClipboardFiles, DropListInOrder) {
  const std::vector<std::wstring> paths = {L"C:\\b\\second.txt", L"C:\\a folder\\\u00e9t\u00e9 \u6587.png",
                                           L"\\\\server\\share\\first"};
  DROPFILES header{};
  header.pFiles = sizeof header;
  header.fWide = TRUE;
  Bytes bytes(sizeof header);
  std::memcpy(bytes.data(), &header, sizeof header);
  for (const std::wstring& path : paths) {
    const Bytes wide = support::wideBytes(path);
    bytes.insert(bytes.end(), wide.begin(), wide.end());
  }
  bytes.push_back(0);
  bytes.push_back(0);
  ASSERT_TRUE(support::putClipboard({{CF_HDROP, bytes}, {CF_UNICODETEXT, support::wideBytes(L"names")}}));

  const std::vector<std::string> names = sys::clipboardFormats();
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(names[0], "text/uri-list");
  EXPECT_EQ(names[1], "text/plain");
  EXPECT_EQ(sys::clipboardFiles(),
            (std::vector<std::string>{"C:\\b\\second.txt", "C:\\a folder\\\xc3\xa9t\xc3\xa9 \xe6\x96\x87.png",
                                      "\\\\server\\share\\first"}));
}

// A drop whose file list would start outside its block (another program's bug, or a
// hostile one) gives no names, and nothing beyond the block is read.
TEST(ClipboardFiles, OffsetOutsideTheBlock) {
  const Bytes name = support::wideBytes(L"C:\\a.txt");
  for (const DWORD offset :
       {DWORD(0), DWORD(sizeof(DROPFILES) - 1), DWORD(sizeof(DROPFILES) + name.size() + 2), DWORD(64 * 1024),
        DWORD(0x7fffffff), DWORD(0xffffffff)}) {
    SCOPED_TRACE(offset);
    DROPFILES header{};
    header.pFiles = offset;
    header.fWide = TRUE;
    Bytes bytes(sizeof header);
    std::memcpy(bytes.data(), &header, sizeof header);
    bytes.insert(bytes.end(), name.begin(), name.end());
    bytes.push_back(0);
    bytes.push_back(0);
    ASSERT_TRUE(support::putClipboard({{CF_HDROP, bytes}}));
    EXPECT_EQ(sys::clipboardFiles(), std::vector<std::string>());
  }
}

// --- Marks -------------------------------------------------------------------------------

// Registered formats are listed under their own names, so the concealed-type names of
// password managers match as they are.
TEST(ClipboardFormats, RegisteredNamesBesideText) {
  ASSERT_TRUE(support::putClipboard({{CF_UNICODETEXT, support::wideBytes(L"secret")},
                                     {support::registered(L"org.nspasteboard.ConcealedType"), Bytes(4, 0)}}));
  const std::vector<std::string> names = sys::clipboardFormats();
  EXPECT_TRUE(has(names, "text/plain"));
  EXPECT_TRUE(has(names, "org.nspasteboard.ConcealedType"));
  EXPECT_EQ(std::count(names.begin(), names.end(), "text/plain"), 1);
}

struct MarkCase {
  const char* name;
  const wchar_t* format;
  Bytes data;
  bool excluded;
};

class ClipboardMarks : public testing::TestWithParam<MarkCase> {};

TEST_P(ClipboardMarks, BesideText) {
  std::vector<std::pair<UINT, Bytes>> formats = {{CF_UNICODETEXT, support::wideBytes(L"secret")}};
  if (GetParam().format) formats.push_back({support::registered(GetParam().format), GetParam().data});
  ASSERT_TRUE(support::putClipboard(formats));
  EXPECT_EQ(sys::clipboardExcluded(), GetParam().excluded);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ClipboardMarks,
    testing::Values(MarkCase{"TextAlone", nullptr, {}, false},
                    MarkCase{
                        "ExcludeFromMonitors", L"ExcludeClipboardContentFromMonitorProcessing", {0}, true},
                    MarkCase{"ViewerIgnore", L"Clipboard Viewer Ignore", {0}, true},
                    MarkCase{"HistoryNotAllowed", L"CanIncludeInClipboardHistory", {0, 0, 0, 0}, true},
                    MarkCase{"HistoryAllowed", L"CanIncludeInClipboardHistory", {1, 0, 0, 0}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Another process marks its copy with the exclusion format; emptying the clipboard
// removes the mark with the content.
TEST(ClipboardMarks, ExclusionFormatOfAnotherProcess) {
  support::Child child;
  ASSERT_TRUE(child.start(support::binDir() + L"\\child.exe", L"exclude")) << child.error();
  EXPECT_TRUE(sys::clipboardExcluded());

  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
  EXPECT_FALSE(sys::clipboardExcluded());
}

// An empty clipboard offers nothing and reads as absent.
TEST(ClipboardFormats, EmptyClipboard) {
  ASSERT_TRUE(support::putClipboard({}));
  EXPECT_TRUE(sys::clipboardFormats().empty());
  EXPECT_FALSE(sys::clipboardText().has_value());
  EXPECT_FALSE(sys::clipboardHtml().has_value());
  EXPECT_FALSE(sys::clipboardPng().has_value());
  EXPECT_FALSE(sys::clipboardFiles().has_value());
}
