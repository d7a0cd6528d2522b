// A message catalogue file, read as the program reads its own, in both languages' rules.

#include "locales/catalog_file.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const QByteArray json(reinterpret_cast<const char*>(data), qsizetype(size));
  for (const char* language : {"en", "es"}) (void)locales::parseCatalogFile(json, QString::fromLatin1(language));
  return 0;
}
