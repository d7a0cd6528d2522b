// "settings.json" as the settings store reads it: any bytes over the defaults, then what
// the writer makes of the result reads back as the same settings.

#include "core/settings.h"
#include "core/settingsjson.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  Settings settings;
  (void)decodeSettings(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), settings);
  const QByteArray written = encodeSettings(settings);
  Settings back;
  if (decodeSettings(written, back) || !(back == settings)) std::abort();
  return 0;
}
