// The detached signature and the build's key as the update check reads them, and the
// check itself over any bytes: a text is a signature (64 bytes) or a key (32) only in its
// strict Base64, and no bytes pass the check for a key that did not sign them.

#include "app/updates/signature.h"

#include <cstdint>
#include <cstdlib>

namespace {
// An Ed25519 public key whose private half was thrown away: nothing verifies under it.
const QString kKey = QStringLiteral("kFdrjRKxZATFeW6FyXdjk7si8R4VsLUtnP1OxrphyFI=");
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  const Result<QByteArray> signature = updates::parseSignature(bytes);
  if (signature.ok() && signature.value().size() != 64) std::abort();
  const Result<QByteArray> key = updates::parsePublicKey(QString::fromLatin1(bytes));
  if (key.ok() && key.value().size() != 32) std::abort();

  const QByteArray trusted = updates::parsePublicKey(kKey).value();
  // The input as a signature over itself, and its first 64 bytes as one over the rest.
  if (signature.ok() && updates::signatureValid(bytes, signature.value(), trusted)) std::abort();
  if (bytes.size() >= 64 && updates::signatureValid(bytes.mid(64), bytes.left(64), trusted)) std::abort();
  return 0;
}
