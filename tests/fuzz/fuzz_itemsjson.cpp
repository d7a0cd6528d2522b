// "items.json" as the store reads it. Whatever the reader accepts, the writer writes, and
// what it writes reads back as the same items and writes again as the same bytes.

#include "core/itemsjson.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const QByteArray json(reinterpret_cast<const char*>(data), qsizetype(size));
  Result<QList<ItemPtr>> items = itemsjson::decode(json);
  if (!items.ok()) return 0;
  const QByteArray written = itemsjson::encode(items.value());
  Result<QList<ItemPtr>> back = itemsjson::decode(written);
  if (!back.ok() || back.value().size() != items.value().size()) std::abort();
  for (qsizetype i = 0; i < items.value().size(); ++i)
    if (!(*back.value()[i] == *items.value()[i])) std::abort();
  if (itemsjson::encode(back.value()) != written) std::abort();
  return 0;
}
