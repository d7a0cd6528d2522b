// The launcher, run as a real process: it hands a launch over to a listening instance with
// the very message a launch of the program sends, and starts the program in every case it
// cannot be sure of, with the launch's own arguments and folder.

#include "app/startup/singleinstance.h"
#include "support/socketfile_unix.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

}  // namespace

class TestLauncher : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> m_dir;
  QString m_runtime, m_work, m_launcher, m_output;
  QString path(const QString& name) const { return m_dir->filePath(name); }

  // The launcher installed beside a stand-in for the program, which writes its folder and
  // arguments to m_output, one per line.
  void install() {
    const QString bin = path(QStringLiteral("prefix/bin"));
    const QString program = QDir(bin).filePath(QStringLiteral(LAUNCHER_PROGRAM));
    QVERIFY(QDir().mkpath(bin));
    QVERIFY(QDir().mkpath(QFileInfo(program).path()));
    m_launcher = QDir(bin).filePath(QStringLiteral("vellumbox"));
    QVERIFY(QFile::copy(QStringLiteral(LAUNCHER), m_launcher));
    QFile standIn(program);
    QVERIFY(standIn.open(QIODevice::WriteOnly));
    standIn.write("#!/bin/sh\nprintf '%s\\n' \"$PWD\" \"$@\" > \"$STAND_IN_OUTPUT\"\n");
    standIn.close();
    for (const QString& file : {m_launcher, program})
      QVERIFY(QFile::setPermissions(file, kOwnerOnly | QFile::ReadOther | QFile::ExeOther));
  }

  // Runs the launcher from m_work through the shell, with arguments as the shell reads them.
  QProcess* launch(const QString& arguments, bool runtimeFolder = true) {
    auto* process = new QProcess(this);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    if (runtimeFolder) env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime);
    env.insert(QStringLiteral("STAND_IN_OUTPUT"), m_output);
    process->setProcessEnvironment(env);
    process->setWorkingDirectory(m_work);
    process->start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), u"exec \"$0\" "_qs + arguments, m_launcher});
    return process;
  }

private slots:
  void init() {
    m_dir = std::make_unique<QTemporaryDir>();
    m_runtime = path(QStringLiteral("runtime"));
    m_work = path(QStringLiteral("wörk 東京"));
    m_output = path(QStringLiteral("started"));
    QVERIFY(QDir().mkdir(m_runtime));
    QVERIFY(QFile::setPermissions(m_runtime, kOwnerOnly));
    QVERIFY(QDir().mkdir(m_work));
    install();
  }

  // What the running instance receives is what a launch of the program itself would hand it.
  void handsOver_data() {
    QTest::addColumn<QString>("arguments");  // as the shell reads them
    QTest::addColumn<QStringList>("received");
    QTest::newRow("none") << "" << QStringList{};
    QTest::newRow("an option") << "--opened-at-login" << QStringList{u"--opened-at-login"_qs};
    QTest::newRow("beyond ASCII and the basic plane")
        << "'é 東京' 😀 'a  b'" << QStringList{u"é 東京"_qs, u"😀"_qs, u"a  b"_qs};
  }
  void handsOver() {
    QFETCH(QString, arguments);
    QFETCH(QStringList, received);
    SingleInstance instance({m_runtime});
    QCOMPARE(instance.acquire({}, {}), SingleInstance::Outcome::Primary);
    QSignalSpy spy(&instance, &SingleInstance::secondInstance);
    QProcess* process = launch(arguments);
    QVERIFY(process->waitForFinished(5000));
    QCOMPARE(process->exitCode(), 0);
    QVERIFY(spy.wait(5000));
    QCOMPARE(spy.at(0).at(0).toStringList(), QStringList{m_launcher} + received);
    QCOMPARE(spy.at(0).at(1).toString(), m_work);
    QVERIFY(!QFile::exists(m_output));
  }

  // Whatever the launcher cannot be sure of, the program decides: it is started with the
  // launch's arguments and folder, and no message goes anywhere.
  void startsTheProgram_data() {
    QTest::addColumn<QString>("setUp");
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QByteArray>("passed");  // the stand-in's arguments, one per line
    QTest::newRow("no instance") << "" << "--x" << QByteArray("--x\n");
    QTest::newRow("a socket left by a crash") << "stale socket" << "" << QByteArray();
    QTest::newRow("no runtime folder") << "listening, no runtime folder" << "" << QByteArray();
    QTest::newRow("runtime folder open to others") << "listening, folder 0755" << "" << QByteArray();
    QTest::newRow("socket is a link") << "socket link" << "" << QByteArray();
    QTest::newRow("an empty argument") << "listening" << "'' b" << QByteArray("\nb\n");
    QTest::newRow("an argument that is not UTF-8") << "listening" << "\"$(printf 'a\\377')\"" << QByteArray("a\xff\n");
    QTest::newRow("an argument starting with a byte-order mark")
        << "listening" << "\"$(printf '\\357\\273\\277x')\"" << QByteArray("\xef\xbb\xbfx\n");
  }
  void startsTheProgram() {
    QFETCH(QString, setUp);
    QFETCH(QString, arguments);
    QFETCH(QByteArray, passed);
    SingleInstance instance({setUp == u"socket link" ? path(QStringLiteral("elsewhere")) : m_runtime});
    if (setUp.startsWith(u"listening") || setUp == u"socket link") {
      if (setUp == u"socket link") {
        QVERIFY(QDir().mkdir(path(QStringLiteral("elsewhere"))));
        QVERIFY(QFile::setPermissions(path(QStringLiteral("elsewhere")), kOwnerOnly));
      }
      QCOMPARE(instance.acquire({}, {}), SingleInstance::Outcome::Primary);
    }
    if (setUp == u"socket link")
      QVERIFY(QFile::link(path(QStringLiteral("elsewhere/vellumbox.sock")), m_runtime + u"/vellumbox.sock"_qs));
    if (setUp == u"listening, folder 0755")
      QVERIFY(QFile::setPermissions(m_runtime, kOwnerOnly | QFile::ReadOther | QFile::ExeOther));
    if (setUp == u"stale socket") QVERIFY(makeSocketFile(m_runtime + u"/vellumbox.sock"_qs));
    QSignalSpy spy(&instance, &SingleInstance::secondInstance);
    QProcess* process = launch(arguments, setUp != u"listening, no runtime folder");
    QVERIFY(process->waitForFinished(5000));
    QCOMPARE(process->exitCode(), 0);
    QFile started(m_output);
    QVERIFY(started.open(QIODevice::ReadOnly));
    QCOMPARE(started.readAll(), m_work.toUtf8() + '\n' + passed);
    QVERIFY(!spy.wait(200));
  }
};

QTEST_GUILESS_MAIN(TestLauncher)
#include "test_launcher_unix.moc"
