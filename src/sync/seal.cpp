/*
 * Wraps libsodium for the sync folder. A passphrase and a salt are stretched into a master key,
 * which is split into a sealing key and a blob naming key and then wiped. seal and open are
 * inverses under the same key and associated data, the nonce travelling in front of the
 * ciphertext. Keys own their bytes and zero them on destruction or reassignment.
 */
#include "sync/seal.h"

#include <sodium.h>

namespace {

struct SodiumInit {
  SodiumInit() { initialized = sodium_init() >= 0; }
  bool initialized = false;
};
bool ready() {
  // The static runs sodium_init once, even when several threads arrive together.
  static const SodiumInit init;
  return init.initialized;
}

void wipe(QByteArray& bytes) {
  if (!bytes.isEmpty()) sodium_memzero(bytes.data(), size_t(bytes.size()));
}

const unsigned char* u(const QByteArray& b) {
  return reinterpret_cast<const unsigned char*>(b.constData());
}
unsigned char* u(QByteArray& b) {
  return reinterpret_cast<unsigned char*>(b.data());
}

// Exactly eight bytes, with no terminating zero. Both derived keys depend on it, so changing it
// would leave existing folders unreadable.
constexpr char kContext[crypto_kdf_CONTEXTBYTES] = {'v', 'b', 'x', 's', 'y', 'n', 'c', '1'};

}  // namespace

KdfCost KdfCost::interactive() {
  return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

Result<SyncKey> SyncKey::derive(const QByteArray& passphrase, const QByteArray& salt, const KdfCost& cost) {
  if (!ready()) return Error(QStringLiteral("the crypto library did not start"));
  if (salt.size() != crypto_pwhash_SALTBYTES)
    return Error(QStringLiteral("the folder's salt is not %1 bytes").arg(crypto_pwhash_SALTBYTES));
  // Checked before hashing because the cost can come from folder.json; the last bound caps the
  // memory at 4 GiB.
  if (cost.ops < crypto_pwhash_OPSLIMIT_MIN || cost.ops > crypto_pwhash_OPSLIMIT_MAX ||
      cost.mem < crypto_pwhash_MEMLIMIT_MIN || cost.mem > crypto_pwhash_MEMLIMIT_MAX ||
      cost.mem > (quint64(1) << 32))
    return Error(QStringLiteral("the folder's key cost is out of range"));
  QByteArray master(crypto_kdf_KEYBYTES, '\0');
  if (crypto_pwhash(u(master), size_t(master.size()), passphrase.constData(), size_t(passphrase.size()),
                    u(salt), cost.ops, size_t(cost.mem), crypto_pwhash_ALG_ARGON2ID13) != 0) {
    wipe(master);
    return Error(QStringLiteral("out of memory deriving the key"));
  }
  SyncKey key;
  key.m_seal = QByteArray(crypto_aead_xchacha20poly1305_ietf_KEYBYTES, '\0');
  key.m_name = QByteArray(crypto_auth_hmacsha256_KEYBYTES, '\0');
  // Subkey numbers 1 and 2 yield independent keys from one master, and are as fixed as the
  // context.
  crypto_kdf_derive_from_key(u(key.m_seal), size_t(key.m_seal.size()), 1, kContext, u(master));
  crypto_kdf_derive_from_key(u(key.m_name), size_t(key.m_name.size()), 2, kContext, u(master));
  wipe(master);
  return key;
}

SyncKey::~SyncKey() {
  // Detached first: a copy's bytes are its own to wipe.
  m_seal.detach();
  m_name.detach();
  wipe(m_seal);
  wipe(m_name);
}

// Copies the bytes instead of sharing QByteArray's buffer; with a shared one, the destructor would
// detach and wipe only its new copy.
SyncKey::SyncKey(const SyncKey& other)
    : m_seal(other.m_seal.constData(), other.m_seal.size()),
      m_name(other.m_name.constData(), other.m_name.size()) {}

SyncKey& SyncKey::operator=(const SyncKey& other) {
  // Without this test, self-assignment would wipe the bytes about to be copied.
  if (this != &other) {
    wipe(m_seal);
    wipe(m_name);
    m_seal = QByteArray(other.m_seal.constData(), other.m_seal.size());
    m_name = QByteArray(other.m_name.constData(), other.m_name.size());
  }
  return *this;
}

QByteArray SyncKey::seal(const QByteArray& plain, const QByteArray& associated) const {
  // The layout is a 24-byte nonce, the ciphertext and a 16-byte tag, so 100 plain bytes become
  // 140.
  QByteArray out(
      crypto_aead_xchacha20poly1305_ietf_NPUBBYTES + plain.size() + crypto_aead_xchacha20poly1305_ietf_ABYTES,
      '\0');
  unsigned char* nonce = u(out);
  // The nonce must not repeat under one key; at 24 bytes, random choice makes a repeat negligible.
  randombytes_buf(nonce, crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
  unsigned long long written = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(nonce + crypto_aead_xchacha20poly1305_ietf_NPUBBYTES, &written,
                                             u(plain), size_t(plain.size()), u(associated),
                                             size_t(associated.size()), nullptr, nonce, u(m_seal));
  return out;
}

std::optional<QByteArray> SyncKey::open(const QByteArray& sealed, const QByteArray& associated) const {
  constexpr qsizetype overhead =
      crypto_aead_xchacha20poly1305_ietf_NPUBBYTES + crypto_aead_xchacha20poly1305_ietf_ABYTES;
  // Keeps the sizes below from going negative; exactly 40 bytes can still be a seal of empty
  // input.
  if (sealed.size() < overhead) return std::nullopt;
  QByteArray plain(sealed.size() - overhead, '\0');
  unsigned long long written = 0;
  const unsigned char* nonce = u(sealed);
  // A wrong key, a changed byte and different associated data all fail the tag check alike, and no
  // plaintext is returned.
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(
          u(plain), &written, nullptr, nonce + crypto_aead_xchacha20poly1305_ietf_NPUBBYTES,
          size_t(sealed.size() - crypto_aead_xchacha20poly1305_ietf_NPUBBYTES), u(associated),
          size_t(associated.size()), nonce, u(m_seal)) != 0)
    return std::nullopt;
  plain.resize(qsizetype(written));
  return plain;
}

QString SyncKey::blobName(const QByteArray& plain) const {
  QByteArray mac(crypto_auth_hmacsha256_BYTES, '\0');
  // Under one key equal bytes get equal names, 64 hex characters long, so a repeated image maps to
  // the same blob.
  crypto_auth_hmacsha256(u(mac), u(plain), size_t(plain.size()), u(m_name));
  return QString::fromLatin1(mac.toHex());
}

QByteArray randomBytes(int n) {
  ready();
  QByteArray out(n, '\0');
  randombytes_buf(out.data(), size_t(n));
  return out;
}

QString newDeviceId() {
  return QString::fromLatin1(randomBytes(16).toHex());
}
