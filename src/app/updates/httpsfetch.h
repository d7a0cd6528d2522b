#pragma once
// One bounded HTTPS GET: HTTPS only, redirects only to HTTPS, certificate errors fail it,
// the body may not exceed a size, and the whole transfer a time, nor a pause in it another.
// Lives on the thread of its network access manager; reports once through done.

#include "core/error.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

namespace updates {

struct FetchLimits {
  qint64 maxBytes = 0;
  std::chrono::milliseconds total{0};  // the whole transfer
  std::chrono::milliseconds stall{0};  // the longest wait for the next bytes
};

class HttpsFetch : public QObject {
  Q_OBJECT
public:
  HttpsFetch(QNetworkAccessManager& network, QUrl url, FetchLimits limits, QList<QSslCertificate> trusted,
             QObject* parent = nullptr);
  ~HttpsFetch() override;

  // Each piece of the body as it arrives; an error stops the transfer with it.
  std::function<Error(const QByteArray& chunk)> onData;
  // Bytes received so far, and the total when the server said it (else -1).
  std::function<void(qint64 received, qint64 total)> onProgress;
  // Once, at the end: no error when the whole body arrived.
  std::function<void(const Error& error)> onDone;

  void start();
  // Stops the transfer; done reports why.
  void abort(const Error& why);

private:
  void readBody();
  void finished();
  void finish(const Error& error);

  QNetworkAccessManager& m_network;
  QUrl m_url;
  FetchLimits m_limits;
  QList<QSslCertificate> m_trusted;
  QPointer<QNetworkReply> m_reply;
  QTimer m_total;
  QTimer m_stall;
  qint64 m_received = 0;
  QList<QUrl> m_visited;  // the address and each redirect's
  QString m_sslErrors;
  bool m_done = false;
};

// The seconds of a limit, for messages ("30 s", "0.5 s").
QString secondsText(std::chrono::milliseconds ms);

}  // namespace updates
