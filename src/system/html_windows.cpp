#include "system/html_windows.h"

#include <cstdio>
#include <optional>

namespace sys::win {

namespace {

// A header value as a byte offset: decimal digits only (writers pad with zeros).
std::optional<std::size_t> offsetValue(const std::string& value) {
  if (value.empty() || value.size() > 12) return std::nullopt;
  std::size_t out = 0;
  for (const char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    out = out * 10 + std::size_t(c - '0');
  }
  return out;
}

bool isKeyChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

std::string htmlFragment(const std::string& data) {
  std::optional<std::size_t> start, end;
  // The header is a run of "Name:value" lines; the document starts at the first line that
  // is not one.
  std::size_t pos = 0;
  while (pos < data.size()) {
    std::size_t key = pos;
    while (key < data.size() && isKeyChar(data[key])) ++key;
    if (key == pos || key >= data.size() || data[key] != ':') break;
    std::size_t lineEnd = data.find_first_of("\r\n", key);
    if (lineEnd == std::string::npos) lineEnd = data.size();
    const std::string name = data.substr(pos, key - pos);
    const std::string value = data.substr(key + 1, lineEnd - key - 1);
    if (name == "StartFragment") start = offsetValue(value);
    if (name == "EndFragment") end = offsetValue(value);
    pos = lineEnd;
    while (pos < data.size() && (data[pos] == '\r' || data[pos] == '\n')) ++pos;
  }
  if (!start || !end || *start > *end || *end > data.size()) return {};
  return data.substr(*start, *end - *start);
}

std::string htmlDocument(const std::string& fragment) {
  static const std::string before = "<html>\r\n<body>\r\n<!--StartFragment-->";
  static const std::string after = "<!--EndFragment-->\r\n</body>\r\n</html>";
  // Ten digits per offset keep the header's length fixed whatever the values.
  constexpr char format[] =
      "Version:0.9\r\nStartHTML:%010zu\r\nEndHTML:%010zu\r\nStartFragment:%010zu\r\nEndFragment:%010zu\r\n";
  const int headerSize =
      std::snprintf(nullptr, 0, format, std::size_t(0), std::size_t(0), std::size_t(0), std::size_t(0));
  const std::size_t startHtml = std::size_t(headerSize);
  const std::size_t startFragment = startHtml + before.size();
  const std::size_t endFragment = startFragment + fragment.size();
  const std::size_t endHtml = endFragment + after.size();
  std::string header(std::size_t(headerSize) + 1, '\0');
  std::snprintf(header.data(), header.size(), format, startHtml, endHtml, startFragment, endFragment);
  header.pop_back();
  return header + before + fragment + after;
}

}  // namespace sys::win
