// The first start of an installed update, watched by the process that installed it. The
// two programs here are small scripts in place of real builds (the end-to-end test runs
// real ones): the new one does what the row says, the previous one leaves a mark when it
// is started again.

#include "app/updates/install.h"
#include "app/updates/trial.h"
#include "app/updates/updatestate.h"
#include "support/logcapture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

void writeScript(const QString& path, const QByteArray& body) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write("#!/bin/sh\n" + body + "\n");
  f.close();
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

}  // namespace

class TestUpdateTrial : public QObject {
  Q_OBJECT

private slots:
  void firstStart_data() {
    QTest::addColumn<QByteArray>("newVersion");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QString>("logged");
    // Reports ready only when started with the first-start flag, as the program does.
    QTest::newRow("reaches ready")
        << QByteArray(
               "[ \"$1\" = --after-update ] || exit 9\n"
               "printf '{\"trial\":{\"version\":\"2.0.0\",\"previous\":\"1.0.0\","
               "\"state\":\"ready\"}}' > \"$STATE.tmp\" && mv \"$STATE.tmp\" \"$STATE\"\n"
               "exec sleep 3")
        << true << "";
    QTest::newRow("exits at once") << QByteArray("exit 3") << false << "version 2.0.0 ended with status 3";
    QTest::newRow("crashes") << QByteArray("kill -SEGV $$") << false << "version 2.0.0 crashed";
    QTest::newRow("hangs") << QByteArray("exec sleep 30") << false
                           << "version 2.0.0 did not start within 1 s";
  }
  void firstStart() {
    QFETCH(QByteArray, newVersion);
    QFETCH(bool, kept);
    QFETCH(QString, logged);
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("vellumbox"));
    const QString state = dir.filePath(QStringLiteral("updates.json"));
    const QString mark = dir.filePath(QStringLiteral("previous-started"));
    newVersion.replace("$STATE", state.toUtf8());
    writeScript(program, newVersion);
    writeScript(updates::previousPath(program), "touch '" + mark.toUtf8() + "'");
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
    if (kept) {
      QCOMPARE(text, QString());
      QVERIFY(QFile::exists(updates::previousPath(program)));
      QVERIFY(after.rolledBack.isEmpty());
    } else {
      QVERIFY2(text.contains(QStringLiteral("vellumbox: update: ") + logged +
                             QStringLiteral("; putting back version 1.0.0")),
               qPrintable(text));
      QVERIFY(!QFile::exists(updates::previousPath(program)));
      QCOMPARE(after.rolledBack, QStringLiteral("2.0.0"));
      QVERIFY(after.trialVersion.isEmpty());
      // The previous program is back under the program's name, and running.
      QTRY_VERIFY(QFile::exists(mark));
    }
  }
};

QTEST_GUILESS_MAIN(TestUpdateTrial)
#include "test_updatetrial.moc"
