// A search over a text: whatever the text and the query (split at the first zero byte),
// the scan the store runs finds the words exactly where the folded search text holds them.
// The text is repeated until it is long enough to be searched without a folded copy.

#include "core/search.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const auto* bytes = reinterpret_cast<const char*>(data);
  const auto* zero = static_cast<const char*>(std::memchr(bytes, 0, size));
  const qsizetype textSize = zero ? zero - bytes : qsizetype(size);
  // Odd bytes of the text stand for UTF-16 units of their own now and then, so that lone
  // surrogates and characters outside the basic plane come too.
  QString piece = QString::fromUtf8(bytes, textSize);
  if (textSize > 0 && (data[0] & 1)) piece += QChar(char16_t(0xD800 + (data[0] << 2)));
  const QString query = zero ? QString::fromUtf8(zero + 1, qsizetype(size) - textSize - 1) : QString();
  if (piece.isEmpty()) return 0;
  Item item;
  QString text = piece;
  while (text.size() < 2100) text += u' ' + piece;
  item.Text = text;
  item.Source.Name = QStringLiteral("App");
  item.search = searchKey(item);
  const QStringList words = queryWords(query);
  if (matches(item, words) != matches(foldedSearchText(item), words)) std::abort();
  return 0;
}
