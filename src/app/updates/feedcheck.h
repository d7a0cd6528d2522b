#pragma once
// One check of the feed: the manifest and its detached signature ("<feed>.sig", Base64),
// each fetched within bounds, the signature checked over the manifest's exact bytes before
// anything in it is read, then the release judged against this copy.

#include "app/updates/httpsfetch.h"
#include "app/updates/manifest.h"

#include <QObject>
#include <QPointer>
#include <functional>

namespace updates {

struct CheckResult {
  enum class Kind { Offer, UpToDate, Failed };
  Kind kind = Kind::Failed;
  Manifest manifest;  // Offer, and UpToDate when the manifest was read
  Error error;        // why nothing is offered
};

struct FeedCheckConfig {
  QUrl feed;
  QByteArray key;  // 32 bytes
  QString version;
  QString platform;
  QList<QSslCertificate> trusted;
  FetchLimits manifestLimits;
  qint64 maxDownload = 0;
};

class FeedCheck : public QObject {
  Q_OBJECT
public:
  FeedCheck(QNetworkAccessManager& network, FeedCheckConfig config, QObject* parent = nullptr);

  // Reported once, from the event loop.
  std::function<void(const CheckResult&)> onDone;
  void start();

private:
  void fetch(const QUrl& url, qint64 maxBytes, QByteArray* into, std::function<void()> next);
  void judge();
  void done(CheckResult result);

  QNetworkAccessManager& m_network;
  FeedCheckConfig m_config;
  QPointer<HttpsFetch> m_fetch;
  QByteArray m_manifest;
  QByteArray m_signature;
  bool m_done = false;
};

}  // namespace updates
