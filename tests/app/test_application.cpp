// The application's lifecycle against a real store and settings file: the quit path and
// the interface language.

#include "app/application.h"
#include "app/capture/capture.h"
#include "support/testapp.h"
#include "support/textitem.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>

namespace {

class StubbornWindow : public QWidget {
public:
  void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

}  // namespace

class TestApplication : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> m_dir;
  std::unique_ptr<Application> m_app;

  QString itemsPath() const { return m_dir->filePath(QStringLiteral("history/items.json")); }

private slots:
  void init() {
    m_dir = std::make_unique<QTemporaryDir>();
    m_app = openTestApp(m_dir->path());
    QVERIFY(m_app);
  }
  void cleanup() { m_app.reset(); }

  // A quit sets quitting before the windows close, ends the loop, and the end of the loop
  // writes the save that was still pending.
  void quitWritesPendingSave() {
    QVERIFY(!m_app->store()->Add(textItem(QStringLiteral("pending"))));
    QVERIFY(!QFile::exists(itemsPath()));

    QTimer::singleShot(0, m_app.get(), [this] { m_app->quit(); });
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(m_app->quitting());
    m_app->finish();
    QFile file(itemsPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("\"pending\""));
  }

  // A copy still on its capture task when the loop ends is not lost: finish waits for the
  // task before the final save.
  void quitWaitsForCaptureTask() {
    // Like the shell-icon request, the task also waits on the UI thread, which must keep
    // serving its queue while finish waits for the task.
    appWiring wiring;
    wiring.decorate = [this](const SourceApp& source) {
      QThread::msleep(300);
      QMetaObject::invokeMethod(
          m_app.get(), [] {}, Qt::BlockingQueuedConnection);
      return source;
    };
    m_app = openTestApp(m_dir->path(), std::move(wiring));
    QVERIFY(m_app);
    Item item;
    item.ID = newID();
    item.Kind = kind::Text;
    item.Text = QStringLiteral("in flight");
    item.Created = Timestamp::now();
    SourceApp source{QStringLiteral("Editor"),
                     QStringLiteral("/usr/bin/editor"),
                     QStringLiteral("/usr/bin/editor"),
                     {},
                     {}};
    QThreadPool::globalInstance()->start([this, item, source] { capture(*m_app, item, {}, {}, source); });
    QTimer::singleShot(0, m_app.get(), [this] { m_app->quit(); });
    QCOMPARE(QCoreApplication::exec(), 0);
    m_app->finish();
    QFile file(itemsPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("\"in flight\""));
  }

  // A window that refuses to close cancels the quit, and quitting is cleared again.
  void refusedCloseCancelsQuit() {
    StubbornWindow window;
    window.show();
    bool quittingDuringQuit = false;
    QTimer::singleShot(0, m_app.get(), [this] { m_app->quit(); });
    QTimer::singleShot(0, m_app.get(), [&] { quittingDuringQuit = m_app->quitting(); });
    QTimer::singleShot(50, m_app.get(), [] { QCoreApplication::exit(7); });
    QCOMPARE(QCoreApplication::exec(), 7);
    QVERIFY(quittingDuringQuit);
    QVERIFY(!m_app->quitting());
  }
};

QTEST_MAIN(TestApplication)
#include "test_application.moc"
