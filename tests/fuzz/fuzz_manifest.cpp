// A release manifest as the update check reads it once its signature checked out: any
// bytes either give a field's error or a manifest whose every field holds what the
// reader promises, which the offer's judgement then takes without trouble.

#include "app/updates/manifest.h"

#include <cstdint>
#include <cstdlib>

namespace {
constexpr qint64 kMaxSize = 512LL * 1024 * 1024;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  const Result<updates::Manifest> read = updates::parseManifest(bytes, kMaxSize);
  if (!read.ok()) {
    if (read.error().message().isEmpty()) std::abort();
    return 0;
  }
  const updates::Manifest& m = read.value();
  if (updates::parseVersion(m.version).isNull() || m.sha256.size() != 32 || m.size < 1 || m.size > kMaxSize ||
      m.url.scheme() != u"https" || m.url.host().isEmpty() ||
      (!m.minimumVersion.isEmpty() && updates::parseVersion(m.minimumVersion).isNull()))
    std::abort();
  (void)updates::offerable(m, QStringLiteral("1.4.0"), QStringLiteral("linux-amd64"));
  return 0;
}
