// The single-instance lock and socket on real files: which folder is trusted, the modes
// of what is made there, the hand-over, and a message too long to be a command line.

#include "app/startup/singleinstance.h"
#include "support/logcapture.h"
#include "support/socketfile_unix.h"

#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <thread>

namespace {

constexpr uid_t kNobody = 65534;

mode_t modeOf(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

}  // namespace

class TestSingleInstance : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> m_dir;
  QString m_shared, m_own;  // the preferred folder, and the fallback
  QString path(const QString& name) const { return m_dir->filePath(name); }

private slots:
  void init() {
    m_dir = std::make_unique<QTemporaryDir>();
    m_shared = path(QStringLiteral("runtime"));
    m_own = path(QStringLiteral("cache/run"));
    QVERIFY(QDir().mkdir(m_shared));
    QVERIFY(QFile::setPermissions(m_shared, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  }

  // A folder another user could have prepared is never used: not when it is open to
  // others, a link, or holds a lock file or socket that is a link, someone else's or open
  // to others. The program's own folder takes over, with a log line.
  void untrustedFolderFallsBack_data() {
    QTest::addColumn<QString>("setUp");
    QTest::addColumn<QString>("why");
    QTest::newRow("folder open to others") << "folder 1777"
                                           << "it is open to other users (mode 1777)";
    QTest::newRow("folder is a link") << "folder link"
                                      << "it is a symbolic link";
    QTest::newRow("lock file is a link") << "lock link"
                                         << "vellumbox.lock it is a symbolic link";
    QTest::newRow("socket is a link") << "socket link"
                                      << "vellumbox.sock it is a symbolic link";
    QTest::newRow("lock file open to others") << "lock 0644"
                                              << "vellumbox.lock it is open to other users (mode 0644)";
    QTest::newRow("lock file of another user") << "lock nobody"
                                               << "vellumbox.lock it belongs to user 65534";
    QTest::newRow("socket of another user") << "socket nobody"
                                            << "vellumbox.sock it belongs to user 65534";
  }
  void untrustedFolderFallsBack() {
    QFETCH(QString, setUp);
    QFETCH(QString, why);
    const QString lock = m_shared + QStringLiteral("/vellumbox.lock"),
                  socket = m_shared + QStringLiteral("/vellumbox.sock");
    const QString elsewhere = path(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkdir(elsewhere));
    if (setUp.endsWith(u"nobody") && ::geteuid() != 0) QSKIP("needs root to give a file to another user");
    if (setUp == u"folder 1777") {
      QVERIFY(::chmod(QFile::encodeName(m_shared).constData(), 01777) == 0);
    } else if (setUp == u"folder link") {
      QVERIFY(QDir(m_shared).removeRecursively());
      QVERIFY(QFile::link(elsewhere, m_shared));
    } else if (setUp == u"lock link") {
      QVERIFY(QFile::link(elsewhere + QStringLiteral("/target"), lock));
    } else if (setUp == u"socket link") {
      QVERIFY(QFile::link(elsewhere + QStringLiteral("/target"), socket));
    } else if (setUp.startsWith(u"lock")) {
      QFile f(lock);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.close();
      QVERIFY(::chmod(QFile::encodeName(lock).constData(), setUp == u"lock 0644" ? 0644 : 0600) == 0);
      if (setUp == u"lock nobody")
        QVERIFY(::chown(QFile::encodeName(lock).constData(), kNobody, kNobody) == 0);
    } else {
      QVERIFY(makeSocketFile(socket));
      QVERIFY(::chmod(QFile::encodeName(socket).constData(), 0700) == 0);
      QVERIFY(::chown(QFile::encodeName(socket).constData(), kNobody, kNobody) == 0);
    }

    LogCapture log;
    SingleInstance instance({m_shared, m_own});
    QCOMPARE(instance.acquire({}, {}), SingleInstance::Outcome::Primary);
    const QStringList lines = log.lines();
    QCOMPARE(instance.folder(), m_own);
    QCOMPARE(lines,
             QStringList{QStringLiteral("vellumbox: single instance: not using %1: %2").arg(m_shared, why)});
    QCOMPARE(modeOf(m_own), mode_t(0700));
    QCOMPARE(modeOf(m_own + QStringLiteral("/vellumbox.lock")), mode_t(0600));
    QVERIFY(QDir(elsewhere).isEmpty());  // nothing followed a link
  }

  // With no folder to trust, the launch fails rather than use one.
  void noPrivateFolderFails() {
    QVERIFY(::chmod(QFile::encodeName(m_shared).constData(), 0777) == 0);
    LogCapture log;
    SingleInstance instance({m_shared});
    QCOMPARE(instance.acquire({}, {}), SingleInstance::Outcome::Failed);
    QVERIFY(instance.error().contains(u"no folder private to this user"));
    QCOMPARE(log.lines().size(), 1);
  }

  // The lock file is 0600 and the socket closed to others; a later launch hands over its
  // command line to the first.
  void privateModesAndHandOver() {
    LogCapture log;
    SingleInstance first({m_shared, m_own});
    QCOMPARE(first.acquire({}, {}), SingleInstance::Outcome::Primary);
    QCOMPARE(first.folder(), m_shared);
    const QString socket = m_shared + QStringLiteral("/vellumbox.sock");
    QCOMPARE(modeOf(m_shared + QStringLiteral("/vellumbox.lock")), mode_t(0600));
    QVERIFY(QFileInfo::exists(socket));
    QCOMPARE(modeOf(socket) & 077, mode_t(0));
    QSignalSpy spy(&first, &SingleInstance::secondInstance);

    SingleInstance second({m_shared, m_own});
    QCOMPARE(second.acquire({QStringLiteral("vellumbox"), QStringLiteral("--x")}, QStringLiteral("/w")),
             SingleInstance::Outcome::HandedOver);
    QTRY_COMPARE(spy.size(), 1);
    QCOMPARE(spy[0][0].toStringList(), QStringList({QStringLiteral("vellumbox"), QStringLiteral("--x")}));
    QCOMPARE(spy[0][1].toString(), QStringLiteral("/w"));
    QCOMPARE(log.lines(), QStringList());
  }

  // A lock file whose holder does not answer is one left behind: its process ID now
  // belongs to another process, here this very one (as after a restart that hands the IDs
  // out again). It is taken over, with a log line, and later launches hand over to the
  // new instance.
  void silentHolderIsStale() {
    const QString lock = m_shared + QStringLiteral("/vellumbox.lock");
    QByteArray naming;  // the lock file of this process, as its holder's would read
    {
      QLockFile made(lock);
      QVERIFY(made.tryLock(0));
      QFile f(lock);
      QVERIFY(f.open(QIODevice::ReadOnly));
      naming = f.readAll();
    }
    QFile left(lock);
    QVERIFY(left.open(QIODevice::WriteOnly));
    QCOMPARE(left.write(naming), naming.size());
    left.close();
    QVERIFY(::chmod(QFile::encodeName(lock).constData(), 0600) == 0);
    LogCapture log;
    SingleInstance instance({m_shared});
    QCOMPARE(instance.acquire({}, {}), SingleInstance::Outcome::Primary);
    QCOMPARE(log.lines(), QStringList{QStringLiteral(
                              "vellumbox: single instance: the lock's holder did not answer; the lock was taken over")});
    QSignalSpy spy(&instance, &SingleInstance::secondInstance);
    SingleInstance second({m_shared});
    QCOMPARE(second.acquire({QStringLiteral("again")}, {}), SingleInstance::Outcome::HandedOver);
    QTRY_COMPARE(spy.size(), 1);
  }

  // A launch during the first one's start-up, which holds the lock but does not listen
  // yet, keeps trying and hands over once the first listens.
  void handOverWhileTheFirstStarts() {
    QLockFile starting(m_shared + QStringLiteral("/vellumbox.lock"));
    QVERIFY(starting.tryLock(0));
    QVERIFY(QFile::setPermissions(starting.fileName(), QFile::ReadOwner | QFile::WriteOwner));
    std::atomic<int> outcome{-1};
    std::jthread second([this, &outcome] {
      SingleInstance instance({m_shared});
      outcome = int(instance.acquire({QStringLiteral("during start-up")}, {}));
    });
    QTest::qWait(400);  // the lock found taken and nobody listening, more than once
    const int early = outcome.load();
    starting.unlock();
    SingleInstance first({m_shared});
    const SingleInstance::Outcome firstOutcome = first.acquire({}, {});
    QSignalSpy spy(&first, &SingleInstance::secondInstance);
    if (firstOutcome == SingleInstance::Outcome::Primary) QTRY_COMPARE(spy.size(), 1);
    second.join();
    QCOMPARE(early, -1);
    QCOMPARE(firstOutcome, SingleInstance::Outcome::Primary);
    QCOMPARE(SingleInstance::Outcome(outcome.load()), SingleInstance::Outcome::HandedOver);
    QCOMPARE(spy[0][0].toStringList(), QStringList{QStringLiteral("during start-up")});
  }

  // An instance that listens later holds the lock from acquire on: a launch meanwhile keeps
  // trying, and hands over once it listens.
  void listenLater() {
    SingleInstance first({m_shared});
    QCOMPARE(first.acquire({}, {}, SingleInstance::Listen::Later), SingleInstance::Outcome::Primary);
    QVERIFY(!QFileInfo::exists(m_shared + QStringLiteral("/vellumbox.sock")));
    std::atomic<int> outcome{-1};
    std::jthread second([this, &outcome] {
      SingleInstance instance({m_shared});
      outcome = int(instance.acquire({QStringLiteral("before listening")}, {}));
    });
    QTest::qWait(300);
    QCOMPARE(outcome.load(), -1);
    QSignalSpy spy(&first, &SingleInstance::secondInstance);
    QVERIFY(first.listen());
    QTRY_COMPARE(spy.size(), 1);
    second.join();
    QCOMPARE(SingleInstance::Outcome(outcome.load()), SingleInstance::Outcome::HandedOver);
    QCOMPARE(spy[0][0].toStringList(), QStringList{QStringLiteral("before listening")});
  }

  // A message far longer than a command line is cut off: the connection is dropped, with a
  // log line, and a proper hand-over still works afterwards.
  void longMessageIsDropped() {
    SingleInstance first({m_shared});
    QCOMPARE(first.acquire({}, {}), SingleInstance::Outcome::Primary);
    QSignalSpy spy(&first, &SingleInstance::secondInstance);
    LogCapture log;
    QLocalSocket flood;
    flood.connectToServer(m_shared + QStringLiteral("/vellumbox.sock"));
    QVERIFY(flood.waitForConnected(2000));
    flood.write(QByteArray(8 * 1024 * 1024, 'x'));
    QTRY_COMPARE_WITH_TIMEOUT(flood.state(), QLocalSocket::UnconnectedState, 10000);
    QCOMPARE(log.lines(),
             QStringList{"vellumbox: single instance: a message of more than 64 KiB was dropped"});
    QCOMPARE(spy.size(), 0);

    SingleInstance second({m_shared});
    QCOMPARE(second.acquire({QStringLiteral("again")}, {}), SingleInstance::Outcome::HandedOver);
    QTRY_COMPARE(spy.size(), 1);
  }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "test_singleinstance_unix.moc"
