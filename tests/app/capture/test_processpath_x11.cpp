// The executable behind a process, from the real /proc.

#include "system/system.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestProcessPath : public QObject {
  Q_OBJECT

private slots:
  void ownProcess() {
    QCOMPARE(QString::fromStdString(sys::processPath(sys::currentProcess())),
             QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath());
  }

  void noProcess() {
    QVERIFY(sys::processPath(0).empty());
    QVERIFY(sys::processPath(sys::ProcessId(1) << 40).empty());
  }

  // A program whose file was replaced or removed while it runs is still named by its path.
  void removedExecutable() {
    QTemporaryDir dir;
    const QString copy = dir.path() + QStringLiteral("/sleeper");
    QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), copy));
    QProcess p;
    p.start(copy, {QStringLiteral("30")});
    QVERIFY(p.waitForStarted());
    QVERIFY(QFile::remove(copy));
    const QString path = QString::fromStdString(sys::processPath(sys::ProcessId(p.processId())));
    p.kill();
    p.waitForFinished();
    QCOMPARE(path, QFileInfo(dir.path()).canonicalFilePath() + QStringLiteral("/sleeper"));
  }
};

QTEST_APPLESS_MAIN(TestProcessPath)
#include "test_processpath_x11.moc"
