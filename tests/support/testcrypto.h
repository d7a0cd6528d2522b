#pragma once
// Keys made at test time with the crypto library: a self-signed TLS certificate for a
// loopback server, and an Ed25519 key pair that signs update manifests.

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <QByteArray>
#include <QSslCertificate>
#include <QSslKey>
#include <memory>

namespace testcrypto {

inline QByteArray bioBytes(BIO* bio) {
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  return QByteArray(data, size);
}

struct Tls {
  QSslCertificate certificate;
  QSslKey key;
  QByteArray keyPem;  // the key as made, for a TLS end outside the toolkit
};

// A P-256 key and a certificate for 127.0.0.1 and localhost, valid for a day. On Windows
// an RSA key: Wine's certificate check took a few of the P-256 signatures for bad ones.
inline Tls makeTls(const char* commonName = "vellumbox test server") {
#ifdef _WIN32
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(EVP_RSA_gen(2048), EVP_PKEY_free);
  constexpr QSsl::KeyAlgorithm algorithm = QSsl::Rsa;
#else
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(EVP_EC_gen("P-256"), EVP_PKEY_free);
  constexpr QSsl::KeyAlgorithm algorithm = QSsl::Ec;
#endif
  std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
  X509_set_pubkey(cert.get(), pkey.get());
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1,
                             -1, 0);
  X509_set_issuer_name(cert.get(), name);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert.get(), cert.get(), nullptr, nullptr, 0);
  for (const auto& [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
                                   std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    X509_add_ext(cert.get(), ext, -1);
    X509_EXTENSION_free(ext);
  }
  X509_sign(cert.get(), pkey.get(), EVP_sha256());

  std::unique_ptr<BIO, decltype(&BIO_free)> certPem(BIO_new(BIO_s_mem()), BIO_free);
  PEM_write_bio_X509(certPem.get(), cert.get());
  std::unique_ptr<BIO, decltype(&BIO_free)> keyPem(BIO_new(BIO_s_mem()), BIO_free);
  PEM_write_bio_PrivateKey(keyPem.get(), pkey.get(), nullptr, nullptr, 0, nullptr, nullptr);
  return {QSslCertificate(bioBytes(certPem.get()), QSsl::Pem),
          QSslKey(bioBytes(keyPem.get()), algorithm, QSsl::Pem), bioBytes(keyPem.get())};
}

// An Ed25519 key pair.
class Signer {
public:
  Signer() : m_key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), EVP_PKEY_free) {}

  QByteArray publicKey() const {
    unsigned char raw[32];
    size_t size = sizeof raw;
    EVP_PKEY_get_raw_public_key(m_key.get(), raw, &size);
    return QByteArray(reinterpret_cast<const char*>(raw), qsizetype(size));
  }
  QString publicBase64() const { return QString::fromLatin1(publicKey().toBase64()); }

  QByteArray sign(const QByteArray& message) const {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    unsigned char signature[64];
    size_t size = sizeof signature;
    EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, m_key.get());
    EVP_DigestSign(ctx.get(), signature, &size, reinterpret_cast<const unsigned char*>(message.constData()),
                   size_t(message.size()));
    return QByteArray(reinterpret_cast<const char*>(signature), qsizetype(size));
  }
  QByteArray signBase64(const QByteArray& message) const { return sign(message).toBase64() + '\n'; }

private:
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> m_key;
};

}  // namespace testcrypto
