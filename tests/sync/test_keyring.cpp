// The sync passphrase's keyring, for real: on Linux a Secret Service (gnome-keyring-daemon,
// unlocked, from an empty home) on a session bus of the test's own, and, in child processes,
// a bus without any service and one whose service never answers; on Windows the protected
// file in the data folder.

#include "app/sync/keyring.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A folder of the test's own: only its path matters to the keyring.
QString folderPath(const QTemporaryDir& dir, const QString& name) {
  return dir.filePath(name);
}

#ifndef _WIN32
// A session bus with no service that can be started on demand, so the keyring there is
// only what the test puts on it.
QString busConfig(const QTemporaryDir& dir) {
  const QString path = dir.filePath(u"bus.conf"_s);
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) qFatal("bus.conf");
  f.write(
      "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
      " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
      "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth>\n"
      "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
      "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
  return path;
}

class Bus {
public:
  explicit Bus(const QString& config) {
    m_daemon.start(u"dbus-daemon"_s, {u"--config-file="_s + config, u"--nofork"_s, u"--print-address=1"_s});
    if (!m_daemon.waitForReadyRead(10000)) qFatal("dbus-daemon did not start");
    address = QString::fromUtf8(m_daemon.readLine().trimmed());
  }
  ~Bus() {
    m_daemon.terminate();
    m_daemon.waitForFinished(2000);
  }
  QString address;

private:
  QProcess m_daemon;
};
#endif

}  // namespace

class TestKeyring : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanupTestCase();
  void folderNames_data();
  void folderNames();
  void replaceAndForget();
  void itemOfAnotherTool();  // found, and replaced
  void noAnswer_data();
  void noAnswer();

private:
  QTemporaryDir m_dir;
#ifndef _WIN32
  QProcess m_keyring;
  std::unique_ptr<Bus> m_bus;
#endif
};

void TestKeyring::initTestCase() {
  QVERIFY(m_dir.isValid());
#ifndef _WIN32
  // The daemon keeps its keyrings under HOME and its control socket in the runtime folder.
  const QString home = m_dir.filePath(u"home"_s);
  const QString runtime = m_dir.filePath(u"run"_s);
  QVERIFY(QDir().mkpath(home) && QDir().mkpath(runtime));
  QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  qputenv("HOME", home.toUtf8());
  qputenv("XDG_DATA_HOME", (home + u"/.local/share"_s).toUtf8());
  qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
  m_bus = std::make_unique<Bus>(busConfig(m_dir));
  qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus->address.toUtf8());
  // --unlock makes the login keyring with the password on its input and unlocks it.
  m_keyring.start(u"gnome-keyring-daemon"_s, {u"--foreground"_s, u"--unlock"_s, u"--components=secrets"_s});
  QVERIFY(m_keyring.waitForStarted());
  m_keyring.write("test password");
  m_keyring.closeWriteChannel();
  QProcess probe;
  QTRY_VERIFY_WITH_TIMEOUT(
      [&] {
        probe.start(u"dbus-send"_s, {u"--session"_s, u"--print-reply"_s, u"--dest=org.freedesktop.DBus"_s,
                                     u"/org/freedesktop/DBus"_s, u"org.freedesktop.DBus.NameHasOwner"_s,
                                     u"string:org.freedesktop.secrets"_s});
        probe.waitForFinished(5000);
        return probe.readAllStandardOutput().contains("boolean true");
      }(),
      10000);
#else
  // The data folder of a test run, not the user's.
  QStandardPaths::setTestModeEnabled(true);
  QCoreApplication::setApplicationName(u"Vellumbox"_s);
  QVERIFY(QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)));
#endif
}

void TestKeyring::cleanupTestCase() {
#ifndef _WIN32
  m_keyring.terminate();
  m_keyring.waitForFinished(2000);
  m_bus.reset();
#endif
}

void TestKeyring::folderNames_data() {
  QTest::addColumn<QString>("storedAs");
  QTest::addColumn<QString>("askedAs");
  QTest::addColumn<bool>("found");
  QTest::newRow("same") << u"a"_s << u"a"_s << true;
  QTest::newRow("trailing slash") << u"b"_s << u"b/"_s << true;
  QTest::newRow("through ..") << u"c"_s << u"x/../c"_s << true;
  QTest::newRow("another folder") << u"d"_s << u"d2"_s << false;
  QTest::newRow("a folder inside") << u"e"_s << u"e/f"_s << false;
}

void TestKeyring::folderNames() {
  QFETCH(QString, storedAs);
  QFETCH(QString, askedAs);
  QFETCH(bool, found);
  const QByteArray passphrase = "correct horse " + storedAs.toUtf8() + " \xc3\xa9t\xc3\xa9";
  QVERIFY(keyring::store(folderPath(m_dir, storedAs), passphrase));
  const std::optional<QByteArray> loaded = keyring::load(folderPath(m_dir, askedAs));
  QCOMPARE(loaded.has_value(), found);
  if (found) QCOMPARE(*loaded, passphrase);
  keyring::forget(folderPath(m_dir, storedAs));
}

void TestKeyring::replaceAndForget() {
  const QString folder = folderPath(m_dir, u"sync"_s);
  const QString other = folderPath(m_dir, u"other"_s);
  QVERIFY(keyring::store(folder, "first"));
  QVERIFY(keyring::store(folder, "second"));
  QCOMPARE(keyring::load(folder), std::optional<QByteArray>("second"));
  // Forgetting another folder leaves this one's passphrase alone.
  keyring::forget(other);
  QCOMPARE(keyring::load(folder), std::optional<QByteArray>("second"));
  keyring::forget(folder);
  QCOMPARE(keyring::load(folder), std::nullopt);
  keyring::forget(folder);  // nothing left: no harm
}

void TestKeyring::itemOfAnotherTool() {
#ifdef _WIN32
  QSKIP("the Secret Service is Linux's");
#else
  // What a set-up script (or the end-to-end tests) stores with secret-tool is found.
  const QString folder = folderPath(m_dir, u"tool"_s);
  QProcess tool;
  tool.start(u"secret-tool"_s, {u"store"_s, u"--label=Vellumbox sync passphrase"_s, u"folder"_s, folder});
  QVERIFY(tool.waitForStarted());
  tool.write("from the tool");
  tool.closeWriteChannel();
  QVERIFY(tool.waitForFinished(10000));
  QCOMPARE(tool.exitCode(), 0);
  QCOMPARE(keyring::load(folder + u"/"_s), std::optional<QByteArray>("from the tool"));
  // Replaced, not stored beside it: the tool finds the new one too, whichever item it reads.
  QVERIFY(keyring::store(folder, "ours"));
  QCOMPARE(keyring::load(folder), std::optional<QByteArray>("ours"));
  for (int i = 0; i < 3; ++i) {
    tool.start(u"secret-tool"_s, {u"lookup"_s, u"folder"_s, folder});
    QVERIFY(tool.waitForFinished(10000));
    QCOMPARE(tool.readAllStandardOutput(), QByteArray("ours"));
  }
  keyring::forget(folder);
#endif
}

void TestKeyring::noAnswer_data() {
  QTest::addColumn<bool>("silentService");
  QTest::newRow("no service on the bus") << false;
  QTest::newRow("a service that never answers") << true;
}

void TestKeyring::noAnswer() {
#ifdef _WIN32
  QSKIP("the Secret Service is Linux's");
#else
  QFETCH(bool, silentService);
  // libsecret keeps its first connection for the process: a child on another bus asks.
  Bus bus(busConfig(m_dir));
  QProcess silent;
  if (silentService) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, bus.address);
    silent.setProcessEnvironment(env);
    // Owns the name and never reads a message.
    silent.start(u"/usr/bin/python3"_s, {u"-c"_s,
                                         u"import dbus, sys, time\n"
                                         u"dbus.SessionBus().request_name('org.freedesktop.secrets')\n"
                                         u"print('ready', flush=True)\n"
                                         u"time.sleep(120)\n"_s});
    QVERIFY(silent.waitForReadyRead(10000));
  }
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, bus.address);
  env.insert(u"KEYRING_PROBE"_s, folderPath(m_dir, u"probe"_s));
  child.setProcessEnvironment(env);
  QElapsedTimer clock;
  clock.start();
  child.start(QCoreApplication::applicationFilePath(), {});
  QVERIFY(child.waitForFinished(30000));
  // Three calls, each given up at the deadline at the latest (a wide margin for a loaded
  // machine: without the deadline each waits the bus's 25 seconds).
  QVERIFY2(clock.elapsed() < 3 * keyring::kWait.count() + 6000, QByteArray::number(clock.elapsed()));
  QCOMPARE(child.readAllStandardOutput().trimmed(), QByteArray("load: none; store: refused"));
  silent.kill();
  silent.waitForFinished();
#endif
}

// In a child on another bus: what the keyring answers there.
static int probe(const QString& folder) {
  const std::optional<QByteArray> loaded = keyring::load(folder);
  const bool stored = keyring::store(folder, "x");
  keyring::forget(folder);
  std::printf("load: %s; store: %s\n", loaded ? "found" : "none", stored ? "taken" : "refused");
  return 0;
}

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QString probeFolder = qEnvironmentVariable("KEYRING_PROBE");
  if (!probeFolder.isEmpty()) return probe(probeFolder);
  TestKeyring test;
  return QTest::qExec(&test, argc, argv);
}

#include "test_keyring.moc"
