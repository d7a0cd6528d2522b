#pragma once
// An installed copy for update tests: a program file in its own writable folder, a data
// folder, a loopback HTTPS feed signed with a key made for the test, and the service's
// options pointing at them with short limits.

#include "app/updates/options.h"
#include "app/updates/updatestate.h"
#include "support/httpsserver.h"
#include "support/testcrypto.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

struct UpdateFixture {
  QTemporaryDir root;
  HttpsServer server;
  testcrypto::Signer signer;
  QString appDir = root.filePath(QStringLiteral("app"));
  QString dataDir = root.filePath(QStringLiteral("data"));
  QString program = appDir + QStringLiteral("/vellumbox");
  QByteArray installed = "the installed program, version 1.0.0";
  QByteArray release = QByteArray("the released program, version 2.0.0 ").repeated(4000);

  UpdateFixture() {
    QDir().mkpath(appDir);
    QDir().mkpath(dataDir);
    QFile f(program);
    if (f.open(QIODevice::WriteOnly)) f.write(installed);
    f.close();
    QFile::setPermissions(
        program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
  }

  QString statePath() const { return QDir(dataDir).filePath(QString::fromUtf16(updates::kStateFile)); }

  // Options as a release build would have them, with the feed on loopback.
  updates::Options options(const QString& version = QStringLiteral("1.0.0")) const {
    using namespace std::chrono_literals;
    updates::Options o;
    o.build = {server.url(QStringLiteral("/feed.json")).toString(),
               signer.publicBase64(),
               QStringLiteral("linux-amd64"),
               {server.certificate()}};
    o.version = version;
    o.program = program;
    o.dataDir = dataDir;
    o.manifestLimits = {64 * 1024, 2s, 2s};
    o.downloadLimits = {1 << 20, 10s, 2s};
    return o;
  }

  // Automatic checks off, so that only the test starts a check.
  void manualOnly() const {
    updates::UpdateState s;
    s.automaticChecks = false;
    updates::writeState(statePath(), s);
  }

  QJsonObject manifestFor(const QString& version, const QByteArray& file) const {
    return QJsonObject{
        {"version", version},
        {"platform", "linux-amd64"},
        {"url", server.url(QStringLiteral("/release")).toString()},
        {"sha256", QString::fromLatin1(QCryptographicHash::hash(file, QCryptographicHash::Sha256).toHex())},
        {"size", file.size()},
        {"notes", "Faster search.\n<b>not markup</b>"}};
  }

  // Serves the manifest and its signature (made over these bytes unless given).
  void serveFeed(const QByteArray& manifest, const QByteArray& signature = {}) {
    server.route(QStringLiteral("/feed.json"), manifest);
    server.route(QStringLiteral("/feed.json.sig"),
                 signature.isNull() ? signer.signBase64(manifest) : signature);
  }

  // A signed feed offering file as version 2.0.0, and the file itself.
  void serveRelease(const QByteArray& file, const QJsonObject& overrides = {}) {
    QJsonObject m = manifestFor(QStringLiteral("2.0.0"), release);
    for (auto it = overrides.begin(); it != overrides.end(); ++it) m.insert(it.key(), it.value());
    serveFeed(QJsonDocument(m).toJson());
    server.route(QStringLiteral("/release"), file);
  }

  QByteArray read(const QString& path) const {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
};
