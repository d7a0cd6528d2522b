/*
 * Turns the manifest's bytes into a Manifest and decides whether this copy should take the
 * release. parseManifest returns at the first bad field, so a Manifest it hands out has passed its
 * checks; offerable relies on that and parses the version texts again without testing them for
 * null. No signature is looked at here.
 */
#include "app/updates/manifest.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>

namespace updates {

namespace {

Error fieldError(const char* key, const QString& why) {
  return Error(QStringLiteral("manifest field \"%1\" %2").arg(QLatin1String(key), why));
}

}  // namespace

// Parts have at most nine digits, so each fits an int, and "01.2" is refused for its leading zero.
// Trailing zeros are dropped, which makes "1.4.0" and "1.4" equal.
QVersionNumber parseVersion(const QString& text) {
  static const QRegularExpression form(QStringLiteral("^(0|[1-9][0-9]{0,8})(\\.(0|[1-9][0-9]{0,8})){0,3}$"));
  if (!form.match(text).hasMatch()) return {};
  return QVersionNumber::fromString(text).normalized();
}

Result<Manifest> parseManifest(const QByteArray& bytes, qint64 maxSize) {
  QJsonParseError parseError;
  const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
  if (parseError.error != QJsonParseError::NoError)
    return Error(QStringLiteral("manifest is not JSON: %1").arg(parseError.errorString()));
  if (!doc.isObject()) return Error(QStringLiteral("manifest is not a JSON object"));
  const QJsonObject o = doc.object();
  Manifest m;

  // An absent optional field leaves out as it was. A JSON null is not absent, so it is refused
  // even for an optional field.
  const auto text = [&o](const char* key, bool required, QString* out) -> Error {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() && !required) return {};
    if (!v.isString()) return fieldError(key, QStringLiteral("is not a text"));
    *out = v.toString();
    return {};
  };

  if (Error e = text("version", true, &m.version)) return e;
  if (parseVersion(m.version).isNull())
    return fieldError("version", QStringLiteral("is not a version number"));

  if (Error e = text("platform", true, &m.platform)) return e;

  QString url;
  if (Error e = text("url", true, &url)) return e;
  // Strict mode refuses a malformed address that the default mode would try to repair.
  m.url = QUrl(url, QUrl::StrictMode);
  if (!m.url.isValid() || m.url.scheme() != u"https" || m.url.host().isEmpty())
    return fieldError("url", QStringLiteral("is not an HTTPS address"));

  QString hex;
  if (Error e = text("sha256", true, &hex)) return e;
  static const QRegularExpression hexForm(QStringLiteral("^[0-9a-fA-F]{64}$"));
  // Checked before decoding, because fromHex skips characters that are not hex digits and would
  // yield a shorter hash without an error.
  if (!hexForm.match(hex).hasMatch()) return fieldError("sha256", QStringLiteral("is not 64 hex digits"));
  m.sha256 = QByteArray::fromHex(hex.toLatin1());

  const QJsonValue size = o.value(QLatin1String("size"));
  // JSON numbers arrive as doubles: a text gives -1 and fails, and 1.5 differs from its floor of
  // 1.
  const double bytesNumber = size.toDouble(-1);
  if (!size.isDouble() || bytesNumber < 1 || bytesNumber != std::floor(bytesNumber))
    return fieldError("size", QStringLiteral("is not a positive whole number"));
  // Compared as doubles before the conversion, since a value such as 1e300 does not fit a qint64.
  if (bytesNumber > double(maxSize))
    return fieldError("size", QStringLiteral("is over the limit of %1 bytes").arg(maxSize));
  m.size = qint64(bytesNumber);

  if (Error e = text("notes", false, &m.notes)) return e;
  if (Error e = text("minimumVersion", false, &m.minimumVersion)) return e;
  if (!m.minimumVersion.isEmpty() && parseVersion(m.minimumVersion).isNull())
    return fieldError("minimumVersion", QStringLiteral("is not a version number"));
  return m;
}

// Versions compare part by part as numbers, so 1.10 is newer than 1.9. An equal version is refused
// like an older one. A current that parseVersion refuses is null and sorts below any release, so
// it fails only where a minimumVersion is set.
Error offerable(const Manifest& manifest, const QString& current, const QString& platform) {
  if (manifest.platform != platform)
    return Error(QStringLiteral("the manifest is for %1, not %2").arg(manifest.platform, platform));
  const QVersionNumber mine = parseVersion(current);
  if (QVersionNumber::compare(parseVersion(manifest.version), mine) <= 0)
    return Error(QStringLiteral("version %1 is not newer than %2").arg(manifest.version, current));
  if (!manifest.minimumVersion.isEmpty() &&
      QVersionNumber::compare(mine, parseVersion(manifest.minimumVersion)) < 0)
    return Error(QStringLiteral("version %1 needs at least version %2 to update from; this is %3")
                     .arg(manifest.version, manifest.minimumVersion, current));
  return {};
}

}  // namespace updates
