#pragma once
// A loopback HTTPS server for tests, on the test's own thread: each path answers with a
// fixed response, or misbehaves as told (never answers, cuts the body short, or sends it
// in small pieces with a pause before each).

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>

#include "support/testcrypto.h"

class HttpsServer : public QObject {
public:
  struct Response {
    int status = 200;
    QByteArray body;
    QByteArray location;  // for a redirect
    enum class Way { Whole, Silent, Cut, Trickle } way = Way::Whole;
    int pieces = 10;    // Trickle: the body in this many pieces,
    int pauseMs = 100;  // each sent this long after the one before
  };

  explicit HttpsServer(const testcrypto::Tls& tls = testcrypto::makeTls()) : m_tls(tls) {
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(m_tls.certificate);
    config.setPrivateKey(m_tls.key);
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server.setSslConfiguration(config);
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
      while (QTcpSocket* socket = m_server.nextPendingConnection()) serve(socket);
    });
  }

  const QSslCertificate& certificate() const { return m_tls.certificate; }
  QUrl url(const QString& path) const {
    return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
  }
  quint16 port() const { return m_server.serverPort(); }

  void route(const QString& path, Response response) { m_routes.insert(path, std::move(response)); }
  void route(const QString& path, const QByteArray& body) { route(path, Response{200, body, {}, {}}); }
  int requests(const QString& path) const { return m_requests.value(path); }

private:
  void serve(QTcpSocket* socket) {
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    auto* request = new QByteArray;
    connect(socket, &QObject::destroyed, [request] { delete request; });
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, request] {
      request->append(socket->readAll());
      if (!request->contains("\r\n\r\n")) return;
      const QList<QByteArray> line = request->left(request->indexOf("\r\n")).split(' ');
      const QString path = line.size() > 1 ? QString::fromLatin1(line[1]) : QString();
      request->clear();
      m_requests[path] += 1;
      answer(socket, m_routes.value(path, Response{404, "not found", {}, {}}));
    });
  }

  void answer(QTcpSocket* socket, const Response& r) {
    if (r.way == Response::Way::Silent) return;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(r.status) + " X\r\nConnection: close\r\n";
    head += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n";
    if (!r.location.isEmpty()) head += "Location: " + r.location + "\r\n";
    socket->write(head + "\r\n");
    if (r.way == Response::Way::Trickle) {
      trickle(socket, r.body, r.pieces, r.pauseMs);
      return;
    }
    socket->write(r.way == Response::Way::Cut ? r.body.left(r.body.size() / 2) : r.body);
    socket->disconnectFromHost();
  }

  void trickle(QTcpSocket* socket, const QByteArray& body, int pieces, int pauseMs) {
    const qsizetype size = (body.size() + pieces - 1) / pieces;
    QPointer<QTcpSocket> alive(socket);
    for (int i = 0; i < pieces; ++i) {
      QTimer::singleShot(pauseMs * (i + 1), this,
                         [alive, piece = body.mid(i * size, size), last = i == pieces - 1] {
                           if (!alive) return;
                           alive->write(piece);
                           if (last) alive->disconnectFromHost();
                         });
    }
  }

  testcrypto::Tls m_tls;
  QSslServer m_server;
  QHash<QString, Response> m_routes;
  QHash<QString, int> m_requests;
};
