// The program's resources, embedded in this test executable by the same CMake function
// and read back the way Windows reads them.
#include "support.h"
#include "system/system.h"
#include "system/text_windows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

#pragma pack(push, 2)
// With 2-byte packing an entry takes 14 bytes, as in the resource. Default alignment would pad it
// to 16, and every entry after the first would be read from the wrong offset.
struct GroupIconEntry {
  BYTE width;  // 0 stands for 256
  BYTE height;
  BYTE colours;
  BYTE reserved;
  WORD planes;
  WORD bitCount;
  DWORD bytes;
  // Number of the RT_ICON resource that holds this entry's image.
  WORD id;
};
struct GroupIconHeader {
  WORD reserved;
  WORD type;
  WORD count;
};
#pragma pack(pop)

// The null module stands for the running executable. A missing resource gives an empty string, and
// the length comes from SizeofResource because the data needn't end in a zero and may contain
// some.
std::string resourceBytes(const wchar_t* name, const wchar_t* type) {
  HRSRC found = FindResourceW(nullptr, name, type);
  if (!found) return {};
  HGLOBAL loaded = LoadResource(nullptr, found);
  const auto* data = static_cast<const char*>(LockResource(loaded));
  return data ? std::string(data, SizeofResource(nullptr, found)) : std::string();
}

}  // namespace

TEST(Resources, ManifestDeclarations) {
  const std::string manifest = resourceBytes(MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
  ASSERT_FALSE(manifest.empty());
  // The manifest is searched as plain text, so a change in quoting, spacing or attribute order
  // fails here even if the XML means the same.
  EXPECT_NE(manifest.find("<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">"
                          "PerMonitorV2</dpiAwareness>"),
            std::string::npos);
  EXPECT_NE(manifest.find("<activeCodePage xmlns=\"http://schemas.microsoft.com/SMI/2019/WindowsSettings\">"
                          "UTF-8</activeCodePage>"),
            std::string::npos);
  EXPECT_NE(manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""),
            std::string::npos);
  // Paths beyond 260 characters (deep history folders, long file drops) work.
  EXPECT_NE(manifest.find("<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">"
                          "true</longPathAware>"),
            std::string::npos);
  // The code page really is in force for this process.
  EXPECT_EQ(GetACP(), UINT(CP_UTF8));
}

TEST(Resources, IconInSevenSizes) {
  const std::string group = resourceBytes(L"IDI_ICON1", MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
  ASSERT_GE(group.size(), sizeof(GroupIconHeader));
  GroupIconHeader header;
  std::memcpy(&header, group.data(), sizeof header);
  ASSERT_EQ(header.count, 7);
  // 6 + 7 * 14 = 104 bytes. Together with the count this keeps the copies in the loop inside the
  // group's data.
  ASSERT_EQ(group.size(), sizeof header + 7 * sizeof(GroupIconEntry));
  std::set<int> sizes;
  for (int i = 0; i < 7; ++i) {
    GroupIconEntry entry;
    std::memcpy(&entry, group.data() + sizeof header + i * sizeof entry, sizeof entry);
    // A byte can't hold 256, so a stored 0 becomes 256 while 48 stays 48.
    const int side = entry.width ? entry.width : 256;
    EXPECT_EQ(entry.width, entry.height);
    EXPECT_EQ(entry.bitCount, 32);
    sizes.insert(side);
    const std::string image = resourceBytes(MAKEINTRESOURCEW(entry.id), MAKEINTRESOURCEW(3));  // RT_ICON
    EXPECT_EQ(image.size(), entry.bytes);
  }
  // The set drops duplicates: if two of the seven entries shared a size, only six would remain and
  // the comparison would fail.
  EXPECT_EQ(sizes, (std::set<int>{16, 24, 32, 48, 64, 128, 256}));
}

TEST(Resources, VersionResource) {
  const std::wstring self = support::ownPath();
  EXPECT_EQ(sys::fileDescription(sys::win::narrow(self)), "Vellumbox");

  DWORD ignored = 0;
  // The size is 0 when the file has no version resource, which the next check catches before
  // anything is read.
  std::vector<BYTE> data(GetFileVersionInfoSizeW(self.c_str(), &ignored));
  ASSERT_FALSE(data.empty());
  ASSERT_TRUE(GetFileVersionInfoW(self.c_str(), 0, DWORD(data.size()), data.data()));
  void* value = nullptr;
  UINT length = 0;
  // The block's name joins language 0409, US English, and code page 04b0, Unicode. The returned
  // pointer leads into data, which must stay alive until the text is converted.
  ASSERT_TRUE(VerQueryValueW(data.data(), L"\\StringFileInfo\\040904b0\\ProductVersion", &value, &length));
  EXPECT_EQ(sys::win::narrow(static_cast<const wchar_t*>(value)), VELLUMBOX_VERSION);
}
