/*
 * Decodes a public key and a detached signature from Base64 and checks an Ed25519 signature
 * through OpenSSL's EVP calls. Both parsers share one strict decoder, so bad text or a wrong
 * length comes back as an error and not as shorter bytes. The check takes the decoded bytes and
 * answers yes or no; a library failure reads as no.
 */
#include "app/updates/signature.h"

#include <openssl/evp.h>

#include <algorithm>
#include <memory>

namespace updates {

namespace {

constexpr qsizetype kKeyBytes = 32;
constexpr qsizetype kSignatureBytes = 64;

Result<QByteArray> strictBase64(const QByteArray& text, qsizetype bytes, const char* what) {
  const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
  // Without the abort option Qt skips characters outside the alphabet. The size test then catches
  // well-formed text of another length, such as 40 characters that decode to 30 bytes.
  if (!decoded || decoded.decoded.size() != bytes)
    return Error(QStringLiteral("%1 is not %2 bytes of Base64").arg(QLatin1String(what)).arg(bytes));
  return decoded.decoded;
}

}  // namespace

Result<QByteArray> parsePublicKey(const QString& base64) {
  if (base64.isEmpty()) return Error(QStringLiteral("no key"));
  Result<QByteArray> key = strictBase64(base64.toLatin1(), kKeyBytes, "the key");
  if (!key.ok()) return key;
  const QByteArray& bytes = key.value();
  if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == 0; }))
    return Error(QStringLiteral("the key is all zeros"));
  return key;
}

Result<QByteArray> parseSignature(const QByteArray& base64) {
  // The trim comes first because the strict decoder would refuse even a trailing newline.
  return strictBase64(base64.trimmed(), kSignatureBytes, "the signature");
}

bool signatureValid(const QByteArray& message, const QByteArray& signature, const QByteArray& key) {
  // OpenSSL gets raw pointers below, so the lengths are settled before it sees them.
  if (signature.size() != kSignatureBytes || key.size() != kKeyBytes) return false;
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                  reinterpret_cast<const unsigned char*>(key.constData()),
                                  size_t(key.size())),
      EVP_PKEY_free);
  if (!pkey) return false;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  // Ed25519 signs the message itself, not a digest of it: no digest is named.
  return ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) == 1 &&
         EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                          size_t(signature.size()),
                          reinterpret_cast<const unsigned char*>(message.constData()),
                          size_t(message.size())) == 1;
}

}  // namespace updates
