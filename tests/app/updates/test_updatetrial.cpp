// The first start of an installed update, watched by the process that installed it, and
// the decision a later start takes when nothing watches it any more. The new and the
// previous build are a small stand-in program (trialchild.cpp; the end-to-end test runs
// real builds) told by the row what to do.

#include "app/updates/folderlock.h"
#include "app/updates/install.h"
#include "app/updates/trial.h"
#include "app/updates/updateplugin.h"
#include "app/updates/updatestate.h"
#include "support/logcapture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QByteArray kPreviousTag = "\nthe previous build\n";

// An installed update on trial: the stand-in as the new version and, with a tag at its
// end, as the previous one; the state file says "trying".
struct TrialFolder {
  QTemporaryDir dir;
  QString program = dir.filePath(QStringLiteral("vellumbox"));
  QString state = dir.filePath(QStringLiteral("updates.json"));
  QString mark = dir.filePath(QStringLiteral("previous-started"));
  QString started = dir.filePath(QStringLiteral("new-started"));
  QString stop = dir.filePath(QStringLiteral("stop"));
  QString instanceLock = dir.filePath(QStringLiteral("vellumbox.lock"));

  explicit TrialFolder(const QString& mode) {
    QFile::copy(QStringLiteral(TRIAL_CHILD), program);
    QFile::copy(QStringLiteral(TRIAL_CHILD), updates::previousPath(program));
    QFile previous(updates::previousPath(program));
    if (previous.open(QIODevice::Append)) previous.write(kPreviousTag);
    previous.close();
    qputenv("TRIAL_MODE", mode.toUtf8());
    qputenv("TRIAL_STATE", state.toUtf8());
    qputenv("TRIAL_MARK", mark.toUtf8());
    qputenv("TRIAL_STARTED", started.toUtf8());
    qputenv("TRIAL_STOP", stop.toUtf8());
    qputenv("TRIAL_INSTANCE_LOCK", instanceLock.toUtf8());
    updates::UpdateState trying;
    trying.trialVersion = QStringLiteral("2.0.0");
    trying.trialPrevious = QStringLiteral("1.0.0");
    trying.trialState = QStringLiteral("trying");
    updates::writeState(state, trying);
  }
  ~TrialFolder() {
    // Every stand-in still up ends.
    QFile(stop).open(QIODevice::WriteOnly);
    QTest::qWait(200);
  }

  bool previousIsBack() const {
    QFile f(program);
    return f.open(QIODevice::ReadOnly) && f.readAll().endsWith(kPreviousTag);
  }
};

}  // namespace

class TestUpdateTrial : public QObject {
  Q_OBJECT

private slots:
  void firstStart_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("logged");  // empty: nothing
    QTest::addColumn<bool>("putBack");
    QTest::newRow("reaches ready") << "ready"
                                   << "" << false;
    QTest::newRow("exits at once") << "exit"
                                   << "version 2.0.0 ended with status 3; putting back version 1.0.0" << true;
    QTest::newRow("crashes") << "crash"
                             << "version 2.0.0 crashed; putting back version 1.0.0" << true;
    QTest::newRow("hangs") << "hang"
                           << "version 2.0.0 did not start within 1 s; putting back version 1.0.0" << true;
    QTest::newRow("ends with status 0, no instance running")
        << "exit0"
        << "version 2.0.0 ended with status 0; putting back version 1.0.0" << true;
    // A launch by the user meanwhile became the instance, and the new version handed over.
    QTest::newRow("hands over to a launch that reports") << "handover"
                                                         << "" << false;
    QTest::newRow("hands over to a launch that never reports")
        << "handover-hang"
        << "version 2.0.0 did not start within 1 s, but an instance runs from it; a later start decides"
        << false;
  }
  void firstStart() {
    QFETCH(QString, mode);
    QFETCH(QString, logged);
    QFETCH(bool, putBack);
    TrialFolder t(mode);
    LogCapture log;
    updates::Trial trial{
        t.program,      t.state, QStringLiteral("2.0.0"), QStringLiteral("1.0.0"), std::chrono::seconds(1),
        t.instanceLock, {}};
    QCOMPARE(updates::runTrial(trial), 0);
    const QString text = log.text();
    const updates::UpdateState after = updates::readState(t.state);
    if (logged.isEmpty())
      QCOMPARE(text, QString());
    else
      QVERIFY2(text.contains(QStringLiteral("vellumbox: update: ") + logged), qPrintable(text));
    if (!putBack) {
      // The new version stays, and so does the file an instance may run from.
      QVERIFY(!t.previousIsBack());
      QVERIFY(QFile::exists(updates::previousPath(t.program)));
      QVERIFY(after.rolledBack.isEmpty());
      QVERIFY(!QFile::exists(t.mark));
      QCOMPARE(after.trialState,
               mode == u"handover-hang" ? QStringLiteral("trying") : QStringLiteral("ready"));
    } else {
      QVERIFY(t.previousIsBack());
      QVERIFY(!QFile::exists(updates::previousPath(t.program)));
      QCOMPARE(after.rolledBack, QStringLiteral("2.0.0"));
      QVERIFY(after.trialVersion.isEmpty());
      // The previous build is back under the program's name, and was started.
      QTRY_VERIFY(QFile::exists(t.mark));
    }
  }

  // The installer is killed while the new version hangs: the lock it held goes with it,
  // and the next start puts the previous version back.
  void killedInstaller() {
    TrialFolder t(QStringLiteral("hang"));
    QProcess installer;
    installer.setProcessChannelMode(QProcess::ForwardedChannels);
    installer.start(QStringLiteral(TRIAL_INSTALLER), {t.program, t.state, t.instanceLock});
    QVERIFY(installer.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(t.started), 10000);
    QVERIFY(updates::FolderLock::held(t.program));
    installer.kill();
    QVERIFY(installer.waitForFinished());
    QVERIFY(!updates::FolderLock::held(t.program));
    QFile(t.stop).open(QIODevice::WriteOnly);  // the hanging version ends too, later
    QCOMPARE(updates::readState(t.state).trialState, QStringLiteral("trying"));

    LogCapture log;
    QCOMPARE(updates::finishUnwatchedTrial(t.program, t.state, QStringLiteral("2.0.0"), false),
             updates::Unwatched::PutBack);
    const QString text = log.text();
    QVERIFY2(
        text.contains(QStringLiteral("vellumbox: update: version 2.0.0 never reported that it started, and "
                                     "its installer has ended; putting back version 1.0.0")),
        qPrintable(text));
    QVERIFY(t.previousIsBack());
    const updates::UpdateState after = updates::readState(t.state);
    QCOMPARE(after.rolledBack, QStringLiteral("2.0.0"));
    QVERIFY(after.trialState.isEmpty());
    // Decided once: the next start finds nothing to do.
    QCOMPARE(updates::finishUnwatchedTrial(t.program, t.state, QStringLiteral("1.0.0"), false),
             updates::Unwatched::None);
  }

  void laterStart_data() {
    QTest::addColumn<QString>("version");  // of the start
    QTest::addColumn<bool>("watched");     // the installer holds the folder's lock
    QTest::addColumn<bool>("firstStart");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("logged");
    QTest::newRow("a launch while the installer watches")
        << "2.0.0" << true << false << int(updates::Unwatched::None) << "";
    QTest::newRow("the first start itself")
        << "2.0.0" << false << true << int(updates::Unwatched::None) << "";
    QTest::newRow("the previous version already back")
        << "1.0.0" << false << false << int(updates::Unwatched::Decided)
        << "version 1.0.0 is back in place of version 2.0.0, and its installer has ended";
  }
  void laterStart() {
    QFETCH(QString, version);
    QFETCH(bool, watched);
    QFETCH(bool, firstStart);
    QFETCH(int, outcome);
    QFETCH(QString, logged);
    TrialFolder t(QStringLiteral("ready"));
    std::shared_ptr<updates::FolderLock> lock;
    if (watched) lock = updates::FolderLock::take(t.program).value();
    LogCapture log;
    QCOMPARE(int(updates::finishUnwatchedTrial(t.program, t.state, version, firstStart)), outcome);
    const QString text = log.text();
    QVERIFY(!t.previousIsBack());
    const updates::UpdateState after = updates::readState(t.state);
    if (logged.isEmpty()) {
      QCOMPARE(text, QString());
      QCOMPARE(after.trialState, QStringLiteral("trying"));
    } else {
      QVERIFY2(text.contains(logged), qPrintable(text));
      QCOMPARE(after.rolledBack, QStringLiteral("2.0.0"));
      QVERIFY(after.trialState.isEmpty());
    }
  }

  // A launch of the new version that became the instance while the installer watches
  // reports for it when it is ready, without the first-start flag.
  void launchDuringTrialReports() {
    TrialFolder t(QStringLiteral("ready"));
    auto lock = updates::FolderLock::take(t.program).value();
    updates::Options options;
    options.version = QStringLiteral("2.0.0");
    options.program = t.program;
    options.dataDir = t.dir.path();
    auto plugin = std::move(updates::UpdatePlugin::Register(options)).value();
    plugin->reportStarted();
    QTRY_COMPARE(updates::readState(t.state).trialState, QStringLiteral("ready"));
  }
};

QTEST_GUILESS_MAIN(TestUpdateTrial)
#include "test_updatetrial.moc"
