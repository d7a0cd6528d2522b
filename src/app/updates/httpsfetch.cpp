/*
 * Runs one GET from the event loop: start sends the request, readBody passes the pieces on as they
 * come, and finished judges the reply once it ends. Success, a failed reply, a timeout and an
 * outside abort all end in finish, where m_done lets the first outcome through and drops later
 * ones. m_done is never reset, so one object serves one transfer.
 */
#include "app/updates/httpsfetch.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslError>
#include <QStringList>

namespace updates {

namespace {
constexpr int kMaxRedirects = 5;
}

// Divided as a double to keep the fraction: 1500 ms gives "1.5 s".
QString secondsText(std::chrono::milliseconds ms) {
  return QStringLiteral("%1 s").arg(QString::number(double(ms.count()) / 1000.0));
}

HttpsFetch::HttpsFetch(QNetworkAccessManager& network, QUrl url, FetchLimits limits,
                       QList<QSslCertificate> trusted, QObject* parent)
    : QObject(parent),
      m_network(network),
      m_url(std::move(url)),
      m_limits(limits),
      m_trusted(std::move(trusted)) {
  m_total.setSingleShot(true);
  m_stall.setSingleShot(true);
  connect(&m_total, &QTimer::timeout, this,
          [this] { abort(Error(QStringLiteral("timed out after %1").arg(secondsText(m_limits.total)))); });
  connect(&m_stall, &QTimer::timeout, this,
          [this] { abort(Error(QStringLiteral("no data for %1").arg(secondsText(m_limits.stall)))); });
}

// Disconnected first, because QNetworkReply::abort emits finished at once and would call into an
// object being destroyed. onDone is not called from here.
HttpsFetch::~HttpsFetch() {
  if (m_reply) {
    m_reply->disconnect(this);
    m_reply->abort();
    m_reply->deleteLater();
  }
}

void HttpsFetch::start() {
  if (m_url.scheme() != u"https" || m_url.host().isEmpty()) {
    // Reported from the loop, as every other outcome is.
    QMetaObject::invokeMethod(
        this,
        [this] { finish(Error(QStringLiteral("not an HTTPS address: %1").arg(m_url.toDisplayString()))); },
        Qt::QueuedConnection);
    return;
  }
  QNetworkRequest request(m_url);
  // Under this policy the reply waits at each redirect until redirectAllowed is emitted, so the
  // checks below run before the next address is contacted.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
  request.setMaximumRedirectsAllowed(kMaxRedirects);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  tls.setProtocol(QSsl::TlsV1_2OrLater);
  tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
  // Added to the system's certificates, not put in their place.
  if (!m_trusted.isEmpty()) tls.addCaCertificates(m_trusted);
  request.setSslConfiguration(tls);

  m_reply = m_network.get(request);
  QNetworkReply* reply = m_reply;
  m_visited = {m_url};
  connect(reply, &QNetworkReply::redirected, this, [this, reply](const QUrl& to) {
    if (to.scheme() != u"https") {
      abort(Error(QStringLiteral("redirect to a non-HTTPS address refused: %1").arg(to.toDisplayString())));
      return;
    }
    // The toolkit may report the redirect it is following once more (seen when the
    // server closes each connection): not a step of its own.
    if (m_visited.size() > 1 && to == m_visited.last() && reply->url() == to) {
      emit reply->redirectAllowed();
      return;
    }
    // m_visited starts with the first address, so going back there counts as a loop too.
    if (m_visited.contains(to)) {
      abort(Error(QStringLiteral("redirected in a loop, back to %1").arg(to.toDisplayString())));
      return;
    }
    // Counted before the new address is added: at the fifth redirect the list holds 5 and passes,
    // at the sixth it holds 6 and is refused.
    if (m_visited.size() > kMaxRedirects) {
      abort(Error(QStringLiteral("more than %1 redirects").arg(kMaxRedirects)));
      return;
    }
    m_visited += to;
    emit reply->redirectAllowed();
  });
  // Certificate errors are never ignored: the handshake fails and finished reports them.
  connect(reply, &QNetworkReply::sslErrors, this, [this](const QList<QSslError>& errors) {
    QStringList texts;
    for (const QSslError& e : errors) texts += e.errorString();
    m_sslErrors = texts.join(QStringLiteral("; "));
  });
  // A declared length over the limit ends the transfer early; when the server declares none, the
  // count in readBody does it.
  connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > m_limits.maxBytes)
      abort(Error(QStringLiteral("larger than %1 bytes").arg(m_limits.maxBytes)));
  });
  connect(reply, &QNetworkReply::readyRead, this, &HttpsFetch::readBody);
  connect(reply, &QNetworkReply::finished, this, &HttpsFetch::finished);
  // A limit of zero starts no timer, so that wait is unbounded.
  if (m_limits.total.count() > 0) m_total.start(m_limits.total);
  if (m_limits.stall.count() > 0) m_stall.start(m_limits.stall);
}

void HttpsFetch::readBody() {
  if (m_done || !m_reply || m_reply->bytesAvailable() == 0) return;
  const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  // The body of an error page must not reach onData as if it were the file.
  if (status != 200) {
    abort(Error(QStringLiteral("the server answered %1").arg(status)));
    return;
  }
  const QByteArray chunk = m_reply->readAll();
  if (chunk.isEmpty()) return;
  // Only the stall timer starts over with each piece; m_total runs on, so a slow trickle still
  // ends.
  if (m_limits.stall.count() > 0) m_stall.start(m_limits.stall);
  m_received += chunk.size();
  // Checked before onData, so the receiver never gets a piece that crosses the limit. Exactly
  // maxBytes passes.
  if (m_received > m_limits.maxBytes) {
    abort(Error(QStringLiteral("larger than %1 bytes").arg(m_limits.maxBytes)));
    return;
  }
  if (onData) {
    if (Error e = onData(chunk)) {
      abort(e);
      return;
    }
  }
  if (onProgress) {
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    onProgress(m_received, length.isValid() ? length.toLongLong() : -1);
  }
}

void HttpsFetch::finished() {
  if (m_done || !m_reply) return;
  const QNetworkReply::NetworkError code = m_reply->error();
  // Certificate trouble comes first, since the texts gathered from sslErrors say more than the
  // reply's general error.
  if (code == QNetworkReply::SslHandshakeFailedError ||
      (code != QNetworkReply::NoError && !m_sslErrors.isEmpty())) {
    finish(Error(
        QStringLiteral("certificate: %1").arg(m_sslErrors.isEmpty() ? m_reply->errorString() : m_sslErrors)));
    return;
  }
  if (code == QNetworkReply::TooManyRedirectsError) {
    finish(Error(QStringLiteral("more than %1 redirects").arg(kMaxRedirects)));
    return;
  }
  // A 404 is reported by its number; a refused connection (status 0) or a 200 cut off midway gets
  // the toolkit's text.
  if (code != QNetworkReply::NoError) {
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    finish(Error(status != 0 && status != 200 ? QStringLiteral("the server answered %1").arg(status)
                                              : m_reply->errorString()));
    return;
  }
  const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  // The toolkit ends a chain past its limit as an empty answer with a stray status.
  if (m_visited.size() > 1 && (status < 200 || (status >= 300 && status < 400))) {
    finish(Error(QStringLiteral("more than %1 redirects").arg(kMaxRedirects)));
    return;
  }
  // Takes what is still buffered before success is reported. This may abort, and so finish, hence
  // the test of m_done after it.
  readBody();
  if (m_done) return;
  // Reached by an answer without a body, such as 204, which readBody had no bytes to refuse.
  if (status != 200) {
    finish(Error(QStringLiteral("the server answered %1").arg(status)));
    return;
  }
  finish({});
}

// The reply is disconnected before it is aborted, or its finished signal would report a cancelled
// operation in place of why.
void HttpsFetch::abort(const Error& why) {
  if (m_done) return;
  if (m_reply) {
    m_reply->disconnect(this);
    m_reply->abort();
    m_reply->deleteLater();
    m_reply = nullptr;
  }
  finish(why);
}

void HttpsFetch::finish(const Error& error) {
  if (m_done) return;
  // Set before onDone runs, so an abort called from the callback does nothing.
  m_done = true;
  m_total.stop();
  m_stall.stop();
  if (m_reply) {
    m_reply->disconnect(this);
    // Deleted later, not here, as this can run inside one of the reply's own signals.
    m_reply->deleteLater();
    m_reply = nullptr;
  }
  if (onDone) onDone(error);
}

}  // namespace updates
