#pragma once
// A loopback HTTPS server for tests, on the test's own thread: each path answers with a
// fixed response, or misbehaves as told (never answers, cuts the body short, or sends it
// in small pieces with a pause before each). Under Wine, where the toolkit's TLS cannot
// serve its own client, the TLS end is scripts/tls-relay on the Linux side (with-wine starts
// it and names its control port in VELLUMBOX_TEST_TLS_RELAY): this server then speaks plain
// HTTP behind it, with the same certificate.

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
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
    const QByteArray relay = qgetenv("VELLUMBOX_TEST_TLS_RELAY");
    QTcpServer* listening = relay.isEmpty() ? &m_server : &m_plain;
    listening->listen(QHostAddress::LocalHost, 0);
    m_port = listening->serverPort();
    connect(listening, &QTcpServer::pendingConnectionAvailable, this, [this, listening] {
      while (QTcpSocket* socket = listening->nextPendingConnection()) serve(socket);
    });
    if (!relay.isEmpty()) m_port = registerWithRelay(relay.toUShort());
  }

  const QSslCertificate& certificate() const { return m_tls.certificate; }
  QUrl url(const QString& path) const {
    return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(m_port).arg(path));
  }
  quint16 port() const { return m_port; }

  void route(const QString& path, Response response) { m_routes.insert(path, std::move(response)); }
  void route(const QString& path, const QByteArray& body) { route(path, Response{200, body, {}, {}}); }
  int requests(const QString& path) const { return m_requests.value(path); }

private:
  // The relay's TLS port for this server, held open as long as the control connection is;
  // 0 (every request then fails) when the relay does not answer.
  quint16 registerWithRelay(quint16 controlPort) {
    m_relay.connectToHost(QHostAddress::LocalHost, controlPort);
    if (!m_relay.waitForConnected(5000)) return 0;
    m_relay.write(QByteArray::number(m_plain.serverPort()) + '\n' + m_tls.certificate.toPem() + m_tls.keyPem +
                  "END\n");
    while (!m_relay.canReadLine())
      if (!m_relay.waitForReadyRead(5000)) return 0;
    return m_relay.readLine().trimmed().toUShort();
  }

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
  QTcpServer m_plain;
  QTcpSocket m_relay;
  quint16 m_port = 0;
  QHash<QString, Response> m_routes;
  QHash<QString, int> m_requests;
};
