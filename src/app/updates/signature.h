#pragma once
// Ed25519 through the crypto library: the build's public key and the manifest's detached
// signature.

#include "core/error.h"

#include <QByteArray>
#include <QString>

namespace updates {

// The 32-byte public key from its 44 characters of Base64. A key of all zeros is refused
// with the malformed ones: it is what an unset key would be filled with.
Result<QByteArray> parsePublicKey(const QString& base64);

// The 64-byte signature from its Base64 text (surrounding white space allowed).
Result<QByteArray> parseSignature(const QByteArray& base64);

// True when signature is key's Ed25519 signature of exactly these bytes.
bool signatureValid(const QByteArray& message, const QByteArray& signature, const QByteArray& key);

}  // namespace updates
