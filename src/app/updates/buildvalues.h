#pragma once
// What the build gives the update service (not settings, never changed at run time): the
// feed address, the public key its manifests are signed with, and this platform's name.

#include <QList>
#include <QSslCertificate>
#include <QString>

namespace updates {

struct BuildValues {
  QString feed;      // HTTPS address of the manifest; empty in a development build
  QString key;       // Ed25519 public key, Base64; empty in a development build
  QString platform;  // "linux-amd64", "windows-amd64": what a manifest must be for
  // Certificate authorities trusted besides the system's: none in the shipped program.
  QList<QSslCertificate> trusted;
};

// Defined by the executable's own generated source.
BuildValues buildValues();

}  // namespace updates
