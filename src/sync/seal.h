#pragma once
// The folder's crypto: a key from the passphrase (Argon2id over a per-folder salt), and
// XChaCha20-Poly1305 seals whose associated data names where the sealed bytes belong, so
// that a sealed line or blob opens only in its own place.

#include "core/error.h"

#include <QByteArray>
#include <QString>
#include <optional>

// Argon2id's cost. The folder records the cost it was made with; tests pass a small one.
struct KdfCost {
  quint64 ops = 0;
  quint64 mem = 0;  // bytes
  static KdfCost interactive();
};

class SyncKey {
public:
  // Fails only when the cost is out of Argon2id's range or memory runs out.
  static Result<SyncKey> derive(const QByteArray& passphrase, const QByteArray& salt, const KdfCost& cost);
  ~SyncKey();
  SyncKey(const SyncKey&);
  SyncKey& operator=(const SyncKey&);

  // Nonce followed by the sealed bytes.
  QByteArray seal(const QByteArray& plain, const QByteArray& associated) const;
  // Nothing when the bytes were changed, or sealed under another key or associated data.
  std::optional<QByteArray> open(const QByteArray& sealed, const QByteArray& associated) const;
  // A keyed digest of a blob's bytes, as 64 hexadecimal digits: the blob's name, which
  // says nothing about the bytes to anyone without the key.
  QString blobName(const QByteArray& plain) const;

private:
  SyncKey() = default;
  QByteArray m_seal;  // 32 bytes each, wiped when dropped
  QByteArray m_name;
};

QByteArray randomBytes(int n);
// A new device's id: 16 random bytes as 32 hexadecimal digits.
QString newDeviceId();
