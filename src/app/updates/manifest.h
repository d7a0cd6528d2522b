#pragma once
// The release manifest: a JSON object describing one release for one platform, trusted only
// after its detached signature checks out over these exact bytes.
//
//   {"version": "1.4.0", "platform": "linux-amd64",
//    "url": "https://example.org/vellumbox/updates/vellumbox-1.4.0-linux-amd64",
//    "sha256": "<64 hex digits>", "size": 31457280,
//    "notes": "What changed, as plain text.", "minimumVersion": "1.0.0"}
//
// "notes" and "minimumVersion" may be left out; unknown keys are ignored.

#include "core/error.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QVersionNumber>

namespace updates {

struct Manifest {
  QString version;
  QString platform;
  QUrl url;                // HTTPS
  QByteArray sha256;       // 32 bytes
  qint64 size = 0;         // bytes of the file at url
  QString notes;           // plain text, may be empty
  QString minimumVersion;  // empty: any version may update
};

// A release number: one to four dot-separated decimal parts ("1.4", "1.4.0"). Null when
// the text is anything else.
QVersionNumber parseVersion(const QString& text);

// The manifest in bytes; the error names the first field that is missing or malformed.
Result<Manifest> parseManifest(const QByteArray& bytes, qint64 maxSize);

// Whether this copy (version current, on platform) should be offered the release; the
// error says why not.
Error offerable(const Manifest& manifest, const QString& current, const QString& platform);

}  // namespace updates
