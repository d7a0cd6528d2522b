// The first start of an installed update, watched by the process that installed it. The
// new and the previous build are a small stand-in program (trialchild.cpp; the end-to-end
// test runs real builds) told by the row what to do.

#include "app/updates/install.h"
#include "app/updates/trial.h"
#include "app/updates/updatestate.h"
#include "support/logcapture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestUpdateTrial : public QObject {
  Q_OBJECT

private slots:
  void firstStart_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("logged");  // empty: the new version stays
    QTest::newRow("reaches ready") << "ready"
                                   << "";
    QTest::newRow("exits at once") << "exit"
                                   << "version 2.0.0 ended with status 3";
    QTest::newRow("crashes") << "crash"
                             << "version 2.0.0 crashed";
    QTest::newRow("hangs") << "hang"
                           << "version 2.0.0 did not start within 1 s";
  }
  void firstStart() {
    QFETCH(QString, mode);
    QFETCH(QString, logged);
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("vellumbox"));
    const QString state = dir.filePath(QStringLiteral("updates.json"));
    const QString mark = dir.filePath(QStringLiteral("previous-started"));
    QVERIFY(QFile::copy(QStringLiteral(TRIAL_CHILD), program));
    QVERIFY(QFile::copy(QStringLiteral(TRIAL_CHILD), updates::previousPath(program)));
    qputenv("TRIAL_MODE", mode.toUtf8());
    qputenv("TRIAL_STATE", state.toUtf8());
    qputenv("TRIAL_MARK", mark.toUtf8());
    updates::UpdateState trying;
    trying.trialVersion = QStringLiteral("2.0.0");
    trying.trialPrevious = QStringLiteral("1.0.0");
    trying.trialState = QStringLiteral("trying");
    QVERIFY(!updates::writeState(state, trying));

    LogCapture log;
    const int status = updates::runTrial(
        {program, state, QStringLiteral("2.0.0"), QStringLiteral("1.0.0"), std::chrono::seconds(1)});
    QCOMPARE(status, 0);
    const QString text = log.text();
    const updates::UpdateState after = updates::readState(state);
    if (logged.isEmpty()) {
      QCOMPARE(text, QString());
      QVERIFY(QFile::exists(updates::previousPath(program)));
      QVERIFY(after.rolledBack.isEmpty());
      QVERIFY(!QFile::exists(mark));
    } else {
      QVERIFY2(text.contains(QStringLiteral("vellumbox: update: ") + logged +
                             QStringLiteral("; putting back version 1.0.0")),
               qPrintable(text));
      QVERIFY(!QFile::exists(updates::previousPath(program)));
      QCOMPARE(after.rolledBack, QStringLiteral("2.0.0"));
      QVERIFY(after.trialVersion.isEmpty());
      // The previous build is back under the program's name, and was started.
      QTRY_VERIFY(QFile::exists(mark));
    }
  }
};

QTEST_GUILESS_MAIN(TestUpdateTrial)
#include "test_updatetrial.moc"
