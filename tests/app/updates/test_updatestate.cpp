// The service's own state across runs, its daily schedule on an injected clock, and
// whether a copy can update itself at all.

#include "app/updates/updateplugin.h"
#include "support/logcapture.h"
#include "support/updatefixture.h"

#include <QTest>
#include <atomic>

#ifdef __linux__
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using updates::UpdatePlugin;

namespace {

std::unique_ptr<UpdatePlugin> make(const updates::Options& options) {
  return std::move(UpdatePlugin::Register(options)).value();
}

// A clock the test moves; read from the service's thread.
struct TestClock {
  std::atomic<qint64> ms{QDateTime(QDate(2026, 3, 4), QTime(9, 0), Qt::UTC).toMSecsSinceEpoch()};
  QDateTime now() const { return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC); }
  void advance(std::chrono::milliseconds by) { ms += by.count(); }
};

// A folder even its owner (root included) cannot add files to: read-only permissions, and
// where that is not enough the immutable attribute. Undone on destruction.
class ReadOnlyFolder {
public:
  explicit ReadOnlyFolder(const QString& path) : m_path(path) {
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
#ifdef __linux__
    if (::access(QFile::encodeName(path).constData(), W_OK) == 0) setImmutable(true);
#endif
  }
  ~ReadOnlyFolder() {
#ifdef __linux__
    if (m_immutable) setImmutable(false);
#endif
    QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  bool holds() const {
    QFile probe(m_path + QStringLiteral("/probe"));
    const bool wrote = probe.open(QIODevice::WriteOnly);
    if (wrote) probe.remove();
    return !wrote;
  }

private:
#ifdef __linux__
  void setImmutable(bool on) {
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0) m_immutable = on;
    }
    ::close(fd);
  }
#endif
  QString m_path;
  bool m_immutable = false;
};

}  // namespace

class TestUpdateState : public QObject {
  Q_OBJECT

private slots:
  // The choice and the last check come back after a restart, from the service's own
  // owner-only file; the settings file is not touched.
  void survivesRestart() {
    UpdateFixture f;
    f.serveFeed(QJsonDocument(f.manifestFor(QStringLiteral("1.0.0"), f.release)).toJson());
    const QString settingsPath = QDir(f.dataDir).filePath(QStringLiteral("settings.json"));
    const QByteArray settings = "{\n  \"maxItems\": 500\n}\n";
    QFile s(settingsPath);
    QVERIFY(s.open(QIODevice::WriteOnly));
    s.write(settings);
    s.close();

    QDateTime checked;
    {
      // Checked an hour ago, so the schedule stays quiet and only the test's check runs.
      updates::UpdateState earlier;
      earlier.lastCheck = QDateTime::currentDateTimeUtc().addSecs(-3600);
      updates::writeState(f.statePath(), earlier);
      auto plugin = make(f.options());
      QVERIFY(plugin->automaticChecks());
      std::atomic<int> changes{0};
      plugin->onChange([&changes] { ++changes; });
      plugin->check();
      QTRY_COMPARE(changes.load(), 1);
      checked = plugin->lastCheck();
      QVERIFY(checked > earlier.lastCheck);
      plugin->setAutomaticChecks(false);
      QVERIFY(!plugin->automaticChecks());
      QTRY_COMPARE(changes.load(), 2);
    }
#ifndef Q_OS_WIN  // no permission bits there: the data folder's access list decides
    // Owner read and write, nothing for group and others (the "user" bits restate the owner's).
    const QFile::Permissions userBits = QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
    QCOMPARE(QFile::permissions(f.statePath()) & ~userBits, QFile::ReadOwner | QFile::WriteOwner);
#endif
    QVERIFY(!QFile::exists(f.statePath() + QStringLiteral(".tmp")));

    auto plugin = make(f.options());
    QVERIFY(!plugin->automaticChecks());
    QCOMPARE(plugin->lastCheck(), checked);
    QCOMPARE(f.server.requests(QStringLiteral("/feed.json")), 1);
    QCOMPARE(f.read(settingsPath), settings);
    QCOMPARE(QDir(f.dataDir).entryList(QDir::Files), (QStringList{"settings.json", "updates.json"}));
  }

  // A damaged state file costs its choices, not the service.
  void damagedStateFile() {
    UpdateFixture f;
    QFile s(f.statePath());
    QVERIFY(s.open(QIODevice::WriteOnly));
    s.write("{\"automaticChecks\": fal");
    s.close();
    LogCapture log;
    auto plugin = make(f.options());
    QVERIFY(plugin->automaticChecks());
    QVERIFY(log.text().contains(QStringLiteral("vellumbox: update state: ")));
  }

  // A state file that is a FIFO or a device is refused at once, with a log line, and the
  // service runs on its defaults: opening a FIFO would wait for ever, a device never ends.
  void stateFileNotARegularFile_data() {
    QTest::addColumn<QString>("what");
    QTest::newRow("a FIFO") << "fifo";
    QTest::newRow("a link to /dev/zero") << "/dev/zero";
    QTest::newRow("a link to /dev/urandom") << "/dev/urandom";
  }
  void stateFileNotARegularFile() {
#ifndef __linux__
    QSKIP("FIFOs and devices are the POSIX side's");
#else
    QFETCH(QString, what);
    UpdateFixture f;
    if (what == u"fifo")
      QCOMPARE(::mkfifo(QFile::encodeName(f.statePath()).constData(), 0600), 0);
    else
      QVERIFY(QFile::link(what, f.statePath()));
    LogCapture log;
    auto plugin = make(f.options());
    QVERIFY(plugin->automaticChecks());
    QVERIFY2(log.text().contains(
                 QStringLiteral("vellumbox: update state: open %1: not a regular file").arg(f.statePath())),
             qPrintable(log.text()));
#endif
  }

  // Checks come 24 hours after the last one, whether or not the program restarted
  // meanwhile; turning them off stops them, turning them on goes back to the last check.
  void dailySchedule_data() {
    QTest::addColumn<bool>("never");
    QTest::addColumn<int>("lastCheckSecondsAgo");
    QTest::addColumn<bool>("checksAtStart");
    QTest::newRow("never checked") << true << 0 << true;
    QTest::newRow("checked an hour ago") << false << 3600 << false;
    QTest::newRow("checked 23 h 59 min ago, checks a minute later") << false << 24 * 3600 - 60 << false;
    QTest::newRow("checked 25 hours ago") << false << 25 * 3600 << true;
    // The clock was put back: waiting for that date would stop the checks for two days.
    QTest::newRow("checked 48 hours from now") << false << -48 * 3600 << true;
  }
  void dailySchedule() {
    using namespace std::chrono_literals;
    QFETCH(bool, never);
    QFETCH(int, lastCheckSecondsAgo);
    QFETCH(bool, checksAtStart);
    UpdateFixture f;
    f.serveFeed(QJsonDocument(f.manifestFor(QStringLiteral("1.0.0"), f.release)).toJson());
    auto clock = std::make_shared<TestClock>();
    updates::UpdateState state;
    if (!never) {
      state.lastCheck = clock->now().addSecs(-lastCheckSecondsAgo);
      updates::writeState(f.statePath(), state);
    }

    updates::Options options = f.options();
    options.clock = [clock] { return clock->now(); };
    options.recheck = 20ms;  // looks at the clock often, as a machine waking up would
    auto plugin = make(options);
    const auto feedRequests = [&f] { return f.server.requests(QStringLiteral("/feed.json")); };

    if (checksAtStart) {
      QTRY_COMPARE(feedRequests(), 1);
      QTRY_COMPARE(plugin->lastCheck(), clock->now());
    } else {
      QCOMPARE(plugin->nextCheck(), state.lastCheck.addSecs(24 * 3600));
      QTest::qWait(100);
      QCOMPARE(feedRequests(), 0);
      clock->ms = plugin->nextCheck().toMSecsSinceEpoch();
      QTRY_COMPARE(feedRequests(), 1);
      QTRY_COMPARE(plugin->lastCheck(), clock->now());
    }
    const QDateTime last = plugin->lastCheck();
    QTRY_COMPARE(plugin->nextCheck(), last.addSecs(24 * 3600));

    clock->advance(24h - 1min);
    QTest::qWait(100);
    QCOMPARE(feedRequests(), 1);
    plugin->setAutomaticChecks(false);
    QTRY_VERIFY(!plugin->nextCheck().isValid());
    clock->advance(2min);
    QTest::qWait(100);
    QCOMPARE(feedRequests(), 1);
    // Back on, the check that became due meanwhile runs at once.
    plugin->setAutomaticChecks(true);
    QTRY_COMPARE(feedRequests(), 2);
    QTRY_COMPARE(plugin->lastCheck(), clock->now());
  }

  void enabled_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("logged");
    QTest::newRow("release build, writable folder") << "" << true << "";
    QTest::newRow("development build") << "no feed or key" << false << "";
    QTest::newRow("no key") << "no key" << false
                            << "vellumbox: updates: no key; this build cannot update itself";
    QTest::newRow("zero key") << "zero key" << false << "vellumbox: updates: the key is all zeros";
    QTest::newRow("malformed key") << "malformed key" << false << "the key is not 32 bytes of Base64";
    QTest::newRow("plain HTTP feed") << "http feed" << false
                                     << "is not HTTPS; this build cannot update itself";
    QTest::newRow("read-only program folder")
        << "read-only" << false << "/app cannot be written; this copy cannot update itself";
  }
  void enabled() {
    QFETCH(QString, change);
    QFETCH(bool, enabled);
    QFETCH(QString, logged);
    UpdateFixture f;
    f.manualOnly();
    updates::Options options = f.options();
    if (change == u"no feed or key") options.build.feed = options.build.key = QString();
    if (change == u"no key") options.build.key.clear();
    if (change == u"zero key") options.build.key = QString::fromLatin1(QByteArray(32, '\0').toBase64());
    if (change == u"malformed key") options.build.key = QStringLiteral("c2hvcnQ=");
    if (change == u"http feed") options.build.feed.replace(QStringLiteral("https:"), QStringLiteral("http:"));
    std::unique_ptr<ReadOnlyFolder> readOnly;
    if (change == u"read-only") {
      readOnly = std::make_unique<ReadOnlyFolder>(f.appDir);
      if (!readOnly->holds()) QSKIP("this file system lets the test's user write a read-only folder");
    }
    LogCapture log;
    auto plugin = make(options);
    // Said at start, with automatic checks off and before anyone asks.
    if (!logged.isEmpty()) QTRY_VERIFY2(log.peek().contains(logged), qPrintable(log.peek()));
    QCOMPARE(plugin->enabled(), enabled);
    const QString text = log.text();
    if (logged.isEmpty())
      QCOMPARE(text, QString());
    else
      QVERIFY2(text.count(logged) == 1 && text.count(u'\n') == 1, qPrintable(text));
    // A copy that cannot update never reaches the network by itself.
    if (!enabled) QVERIFY(!plugin->nextCheck().isValid());
  }
};

QTEST_MAIN(TestUpdateState)
#include "test_updatestate.moc"
