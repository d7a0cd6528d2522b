// The text form of a shortcut: whatever parses has a normal form that parses back to the
// same combination.

#include "core/shortcut.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  Result<Shortcut> parsed = parseShortcut(text);
  if (!parsed.ok()) return 0;
  Result<Shortcut> again = parseShortcut(parsed.value().normalForm());
  if (!again.ok() || !(again.value() == parsed.value())) std::abort();
  return 0;
}
