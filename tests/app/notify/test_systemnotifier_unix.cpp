// The system notifier against a notification service on a private session bus: a service
// of the test's own, in a thread of its own, that answers as it is told or never at all.
// What reaches it (the body's markup), what its answers mean (a refusal or a failure),
// and that a service that never answers holds up neither the copies nor the notifier.

#include "app/application.h"
#include "app/capture/capture.h"
#include "app/notify/copied.h"
#include "app/notify/notifier.h"
#include "app/notify/systemnotifier.h"
#include "app/tasks.h"
#include "core/ownwrite.h"
#include "support/logcapture.h"
#include "support/privatebus.h"
#include "support/testapp.h"

#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QMimeData>
#include <QMutex>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

class FakeService : public QDBusVirtualObject {
public:
  // How the service answers from now on: these capabilities, Notify with errorName when
  // set (else an id), or, when silent, nothing ever.
  void answer(const QStringList& capabilities, const QString& errorName = {}, bool silent = false) {
    QMutexLocker lock(&m_mu);
    m_capabilities = capabilities;
    m_errorName = errorName;
    m_silent = silent;
  }

  QStringList bodies() {
    QMutexLocker lock(&m_mu);
    return m_bodies;
  }

  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    QMutexLocker lock(&m_mu);
    if (m_silent) {
      m_held << message;  // kept, never answered
      return true;
    }
    if (message.member() == u"GetCapabilities") {
      connection.send(message.createReply(QVariant(m_capabilities)));
    } else if (message.member() == u"Notify") {
      m_bodies << message.arguments().value(4).toString();
      connection.send(m_errorName.isEmpty() ? message.createReply(QVariant(uint(m_bodies.size())))
                                            : message.createErrorReply(m_errorName, QStringLiteral("no")));
    } else {
      return false;
    }
    return true;
  }

private:
  QMutex m_mu;
  QStringList m_capabilities;
  QString m_errorName;
  bool m_silent = false;
  QStringList m_bodies;
  QList<QDBusMessage> m_held;
};

notificationRequest request(const QString& body) {
  notificationRequest r;
  r.identifier = QStringLiteral("copied");
  r.title = QStringLiteral("Copied");
  r.body = body;
  r.silent = true;
  return r;
}

}  // namespace

class TestSystemNotifier : public QObject {
  Q_OBJECT

  QThread m_serviceThread;
  FakeService* m_service = nullptr;
  std::unique_ptr<systemNotifier> m_notifier;

private slots:
  void initTestCase() {
    // The service answers on its own thread, so this one may wait for it.
    m_service = new FakeService;
    m_service->moveToThread(&m_serviceThread);
    connect(&m_serviceThread, &QThread::finished, m_service, &QObject::deleteLater);
    m_serviceThread.start();
    QDBusConnection bus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("service"));
    QVERIFY(bus.registerVirtualObject(kPath, m_service));
    QVERIFY(bus.registerService(kService));
    m_notifier = std::make_unique<systemNotifier>();
    QVERIFY(m_notifier->supported());
  }
  void cleanupTestCase() {
    m_notifier.reset();
    m_serviceThread.quit();
    m_serviceThread.wait();
  }

  // The body goes as it is to a service that shows plain text; to one that reads markup,
  // with "&", "<" and ">" escaped, so that it shows the text the user copied.
  void bodyMarkup_data() {
    QTest::addColumn<bool>("markup");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("sent");
    const QString text = QStringLiteral("Tom & Jerry <b>bold</b> &amp; a > b");
    QTest::newRow("plain text") << false << text << text;
    QTest::newRow("markup") << true << text
                            << QStringLiteral("Tom &amp; Jerry &lt;b&gt;bold&lt;/b&gt; &amp;amp; a &gt; b");
    QTest::newRow("markup, nothing to escape") << true << QStringLiteral("plain") << QStringLiteral("plain");
  }
  void bodyMarkup() {
    QFETCH(bool, markup);
    QFETCH(QString, body);
    QFETCH(QString, sent);
    QStringList capabilities{QStringLiteral("body"), QStringLiteral("actions")};
    if (markup) capabilities << QStringLiteral("body-markup");
    m_service->answer(capabilities);
    const qsizetype before = m_service->bodies().size();
    QCOMPARE(m_notifier->show(request(body)).message(), QString());
    QCOMPARE(m_service->bodies().size(), before + 1);
    QCOMPARE(m_service->bodies().last(), sent);
  }

  // The service saying no to a valid request (access denied, or an error of its own) is
  // the refusal the settings page shows with its note; the bus's own errors are failures.
  void serviceAnswers_data() {
    QTest::addColumn<QString>("errorName");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<bool>("refused");
    QTest::newRow("shown") << QString() << false << false;
    QTest::newRow("access denied") << "org.freedesktop.DBus.Error.AccessDenied" << true << true;
    QTest::newRow("the service's own error") << "org.example.Notifications.Disabled" << true << true;
    QTest::newRow("bad arguments") << "org.freedesktop.DBus.Error.InvalidArgs" << true << false;
    QTest::newRow("general failure") << "org.freedesktop.DBus.Error.Failed" << true << false;
  }
  void serviceAnswers() {
    QFETCH(QString, errorName);
    QFETCH(bool, failed);
    QFETCH(bool, refused);
    m_service->answer({QStringLiteral("body")}, errorName);
    const Error error = m_notifier->show(request(QStringLiteral("hello")));
    QCOMPARE(error.isError(), failed);
    QCOMPARE(isNotAllowed(error), refused);
    // This desktop has no page of notification settings to send the user to.
    QVERIFY(!systemHasNotificationSettings());
  }

  // A service that never answers: the call gives up after a short wait, not the bus's
  // 25 s, and says why.
  void silentServiceTimesOut() {
    m_service->answer({}, {}, true);
    QCOMPARE(m_notifier->show(request(QStringLiteral("nobody listens"))).message(),
             QStringLiteral("the notification service did not answer within 2 s"));
  }

  // With such a service, 20 quick copies are all recorded at once, as on a 4-core laptop
  // (four threads in the global pool); the notifications that cannot wait are dropped,
  // each with a log line.
  void silentServiceHoldsUpNoCopy() {
    m_service->answer({}, {}, true);
    QThreadPool::globalInstance()->setMaxThreadCount(4);
    QTemporaryDir dir;
    appWiring wiring;
    wiring.note = m_notifier.get();
    std::unique_ptr<Application> app = openTestApp(dir.path(), std::move(wiring));
    QVERIFY(app);
    app->settings()->Update([](Settings& s) { s.Notify = true; });
    startCapture(*app);
    ownWriteHash().take();

    LogCapture log;
    for (int i = 0; i < 20; ++i) {
      auto* mime = new QMimeData;
      mime->setText(QStringLiteral("copy %1").arg(i));
      QGuiApplication::clipboard()->setMimeData(mime);
      QCoreApplication::processEvents();
    }
    QTRY_COMPARE(app->store()->Len(), 20);

    tasks::notifications().clear();
    tasks::waitForAll();
    stopCapture(*app);
    const QStringList lines = log.lines();
    QVERIFY2(lines.contains(u"vellumbox: notification: dropped, the notification service is not keeping up"),
             qPrintable(lines.join(u'\n')));
    QThreadPool::globalInstance()->setMaxThreadCount(QThread::idealThreadCount());
  }
};

int main(int argc, char** argv) { return runOnPrivateBus<TestSystemNotifier>(argc, argv); }

#include "test_systemnotifier_unix.moc"
