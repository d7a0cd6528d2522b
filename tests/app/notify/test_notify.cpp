// Copy notifications: the texts of the request, and when the application announces a copy,
// through a recording notifier and the capture pipeline on the in-process clipboard.

#include "app/application.h"
#include "app/capture/capture.h"
#include "app/notify/copied.h"
#include "app/notify/notifier.h"
#include "app/tasks.h"
#include "core/ownwrite.h"
#include "support/logcapture.h"
#include "support/testapp.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QMutex>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

namespace {

class RecordingNotifier : public notifier {
public:
  Error show(const notificationRequest& request) override {
    QMutexLocker lock(&mu);
    shown << request;
    return result;
  }
  bool supported() override { return isSupported; }

  QList<notificationRequest> requests() {
    QMutexLocker lock(&mu);
    return shown;
  }

  bool isSupported = true;
  Error result;

private:
  QMutex mu;
  QList<notificationRequest> shown;
};

Item itemOf(const QString& kind, const QString& text, const QStringList& files = {}, qint64 w = 0,
            qint64 h = 0) {
  Item item;
  item.ID = newID();
  item.Kind = kind;
  item.Text = text;
  item.Files = files;
  item.Width = w;
  item.Height = h;
  return item;
}

}  // namespace

class TestNotify : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> m_dir;
  std::unique_ptr<Application> m_app;
  std::unique_ptr<RecordingNotifier> m_notes;

  void setNotify(bool on) {
    m_app->settings()->Update([on](Settings& s) { s.Notify = on; });
  }
  void copyText(const QString& text) {
    auto* mime = new QMimeData;
    mime->setText(text);
    QGuiApplication::clipboard()->setMimeData(mime);
    tasks::waitForAll();
  }

private slots:
  void init() {
    m_dir = std::make_unique<QTemporaryDir>();
    m_notes = std::make_unique<RecordingNotifier>();
    appWiring wiring;
    wiring.note = m_notes.get();
    wiring.frontmostApp = [] {
      return SourceApp{QStringLiteral("Editor"),
                       QStringLiteral("/usr/bin/editor"),
                       QStringLiteral("/usr/bin/editor"),
                       {},
                       {}};
    };
    m_app = openTestApp(m_dir->path(), std::move(wiring));
    QVERIFY(m_app);
    startCapture(*m_app);
    ownWriteHash().take();
  }
  void cleanup() {
    tasks::waitForAll();
    stopCapture(*m_app);
    m_app.reset();
    QGuiApplication::clipboard()->clear();
  }

  void copiedTexts_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("app");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("body");
    const QString a140(140, u'a');
    QString emoji140;
    for (int i = 0; i < 140; ++i) emoji140 += QStringLiteral("😀");
    const QStringList five{"/home/u/a.txt", "/home/u/b.txt", "/home/u/Photos/", "/home/u/d.txt",
                           "/home/u/e.txt"};

    QTest::newRow("no source name") << kind::Text << "hello" << QStringList() << QString() << "Copied"
                                    << "hello";
    QTest::newRow("Notepad") << kind::Text << "hello" << QStringList() << "Notepad"
                             << "Copied from Notepad"
                             << "hello";
    QTest::newRow("140 code points") << kind::Text << a140 << QStringList() << QString() << "Copied" << a140;
    QTest::newRow("141 code points") << kind::Text << a140 + "b" << QStringList() << QString() << "Copied"
                                     << a140 + QChar(0x2026);
    QTest::newRow("141 code points outside the BMP")
        << kind::Text << emoji140 + QStringLiteral("😀") << QStringList() << QString() << "Copied"
        << emoji140 + QChar(0x2026);
    QTest::newRow("cut after folding white space")
        << kind::Text << "  " + a140.left(70) + "\n\n\t" + a140.left(70) << QStringList() << QString()
        << "Copied" << a140.left(70) + " " + a140.left(69) + QChar(0x2026);
    QTest::newRow("tabs and line breaks") << kind::Text << " \tone\ttwo\r\n\nthree\u3000four\u00a0five \n"
                                          << QStringList() << QString() << "Copied"
                                          << "one two three four five";
    QTest::newRow("colour") << kind::Color << "#ff0000" << QStringList() << QString() << "Copied"
                            << "#ff0000";
    QTest::newRow("link") << kind::Link << "https://example.com/a b" << QStringList() << QString() << "Copied"
                          << "https://example.com/a b";
    QTest::newRow("1 file") << kind::Files << QString() << five.mid(0, 1) << QString() << "Copied"
                            << "a.txt";
    QTest::newRow("3 files, a folder among them")
        << kind::Files << QString() << five.mid(0, 3) << QString() << "Copied"
        << "a.txt, b.txt, Photos";
    QTest::newRow("4 files") << kind::Files << QString() << five.mid(0, 4) << QString() << "Copied"
                             << "a.txt, b.txt, Photos and 1 more";
    QTest::newRow("5 files") << kind::Files << QString() << five << QString() << "Copied"
                             << "a.txt, b.txt, Photos and 2 more";
    QTest::newRow("Windows paths") << kind::Files << QString() << QStringList{"C:\\Users\\u\\report.docx"}
                                   << QString() << "Copied"
                                   << "report.docx";
  }
  void copiedTexts() {
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QStringList, files);
    QFETCH(QString, app);
    QFETCH(QString, title);
    QFETCH(QString, body);
    Item item = itemOf(kind, text, files);
    item.Source.Name = app;
    const notificationRequest request = copiedNotification(item, {});
    QCOMPARE(request.identifier, QStringLiteral("copied"));
    QCOMPARE(request.title, title);
    QCOMPARE(request.subtitle, QString());
    QCOMPARE(request.body, body);
    QVERIFY(request.silent);
    QVERIFY(request.image.isEmpty());
  }

  // An image is announced by its size in plain digits and carries its bytes.
  void copiedImage() {
    const notificationRequest request =
        copiedNotification(itemOf(kind::Image, {}, {}, 12000, 1080), QByteArray("PNG bytes"));
    QCOMPARE(request.body, QStringLiteral("Image · 12000 × 1080"));
    QCOMPARE(request.image, QByteArray("PNG bytes"));
  }

  void testTexts() {
    const notificationRequest request = testNotification();
    QCOMPARE(request.identifier, QStringLiteral("test"));
    QCOMPARE(request.title, QStringLiteral("Copied from Vellumbox"));
    QCOMPARE(request.body, QStringLiteral("This is how you'll be told each time you copy something."));
    QVERIFY(!request.silent);
  }

  // A copy from another application is announced once; the change our own write-back
  // causes (a paste from the panel) is not, though the item moves to the top.
  void ownWriteBackNotAnnounced() {
    setNotify(true);
    copyText(QStringLiteral("from the editor"));
    QTRY_COMPARE(m_notes->requests().size(), 1);
    QCOMPARE(m_notes->requests()[0].title, QStringLiteral("Copied from Editor"));
    QCOMPARE(m_notes->requests()[0].body, QStringLiteral("from the editor"));

    copyText(QStringLiteral("second"));
    QTRY_COMPARE(m_notes->requests().size(), 2);
    const ItemPtr first = m_app->store()->Search({})[1];
    ownWriteHash().set(first->Hash);
    copyText(first->Text);
    tasks::waitForAll();
    QCOMPARE(m_app->store()->Search({})[0]->ID, first->ID);
    QCOMPARE(m_notes->requests().size(), 2);

    // Still listening: the next copy of the user's is announced.
    copyText(QStringLiteral("third"));
    QTRY_COMPARE(m_notes->requests().size(), 3);
  }

  // A copy that looks like a credential is taken as a secret by the capture, and its
  // notification names the kind of secret, never its text.
  void secretIsMasked() {
    setNotify(true);
    const QString token = QStringLiteral("ghp_AbCdEfGhIjKlMnOpQrStUvWxYz0123456789");
    copyText(QStringLiteral("token: ") + token);
    QTRY_COMPARE(m_notes->requests().size(), 1);
    QCOMPARE(m_notes->requests()[0].body, QStringLiteral("GitHub token · 47 characters"));
    QCOMPARE(m_app->store()->Search({})[0]->Secret, QStringLiteral("github"));
  }

  // Off, or on a system without notifications: nothing is shown and nothing logged.
  // A failure is logged once; a refusal by the user is dropped silently.
  void whenAnnounced_data() {
    QTest::addColumn<bool>("notify");
    QTest::addColumn<bool>("supported");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QStringList>("log");
    QTest::newRow("on") << true << true << QString() << 1 << QStringList();
    QTest::newRow("off") << false << true << QString() << 0 << QStringList();
    QTest::newRow("unsupported") << true << false << QString() << 0 << QStringList();
    QTest::newRow("failure") << true << true << "the service went away" << 1
                             << QStringList{"vellumbox: notification: the service went away"};
    QTest::newRow("not allowed") << true << true << notAllowedError().message() << 1 << QStringList();
  }
  void whenAnnounced() {
    QFETCH(bool, notify);
    QFETCH(bool, supported);
    QFETCH(QString, error);
    QFETCH(int, shown);
    QFETCH(QStringList, log);
    setNotify(notify);
    m_notes->isSupported = supported;
    m_notes->result = error.isEmpty() ? Error() : Error(error);
    LogCapture capture;
    copyText(QStringLiteral("announce me"));
    tasks::waitForAll();
    QCOMPARE(capture.lines(), log);
    QCOMPARE(m_notes->requests().size(), shown);
    QCOMPARE(m_app->store()->Len(), 1);
  }
};

QTEST_MAIN(TestNotify)
#include "test_notify.moc"
