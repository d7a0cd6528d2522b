#pragma once
// The download of a release into the data folder ("update.part"), hashed as it arrives and
// checked against the manifest's size and SHA-256. Whatever goes wrong, the partial file
// is removed; only a file that matches is left for the install.

#include "app/updates/httpsfetch.h"
#include "app/updates/manifest.h"

#include <QCryptographicHash>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <functional>

namespace updates {

inline constexpr char16_t kDownloadFile[] = u"update.part";

class Download : public QObject {
  Q_OBJECT
public:
  Download(QNetworkAccessManager& network, Manifest manifest, QString path, FetchLimits limits,
           QList<QSslCertificate> trusted, QObject* parent = nullptr);
  ~Download() override;

  std::function<void(qint64 received, qint64 total)> onProgress;
  // Once: no error when path holds exactly the manifest's file.
  std::function<void(const Error& error)> onDone;

  void start();
  void cancel();

private:
  Error write(const QByteArray& chunk);
  void finished(Error error);

  QNetworkAccessManager& m_network;
  Manifest m_manifest;
  QString m_path;
  FetchLimits m_limits;
  QList<QSslCertificate> m_trusted;
  QFile m_file;
  QCryptographicHash m_hash{QCryptographicHash::Sha256};
  qint64 m_written = 0;
  QPointer<HttpsFetch> m_fetch;
  bool m_done = false;
};

}  // namespace updates
