#include "core/item.h"

#include <openssl/evp.h>
#include <QCryptographicHash>
#include <QDateTime>
#include <QRandomGenerator>

QString newID() {
  quint32 words[2];
  QRandomGenerator::system()->fillRange(words);
  const QByteArray random = QByteArray(reinterpret_cast<const char*>(words), 6).toHex();
  const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss"));
  return stamp + u'-' + QLatin1String(random);
}

QString hashOf(const QString& kindWord, const QByteArray& payload) {
  const QByteArray word = kindWord.toUtf8();
  // The toolkit's SHA-256 is plain C, about 100 MB/s: 0.4 s for a 4K screenshot. The
  // crypto library's uses the processor's vector or SHA instructions, 2 to 20 times faster.
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (ctx && EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) &&
      EVP_DigestUpdate(ctx.get(), word.constData(), size_t(word.size())) &&
      EVP_DigestUpdate(ctx.get(), "\0", 1) &&
      EVP_DigestUpdate(ctx.get(), payload.constData(), size_t(payload.size())) &&
      EVP_DigestFinal_ex(ctx.get(), digest, &length) && length == 32)
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), 32).toHex());

  // The library failed to set up (no default provider): the same digest, slower.
  QCryptographicHash h(QCryptographicHash::Sha256);
  h.addData(word);
  h.addData(QByteArrayView("\0", 1));
  h.addData(payload);
  return QString::fromLatin1(h.result().toHex());
}
