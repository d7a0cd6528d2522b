// The command the desktop is given for the program, on real files laid out as an install:
// the launcher beside the program only when it starts exactly that program.

#include "app/startup/command.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestCommand : public QObject {
  Q_OBJECT

private slots:
  void commandFor_data() {
    QTest::addColumn<QString>("layout");
    QTest::addColumn<bool>("launcher");  // whether the command is the launcher
    QTest::newRow("installed") << "installed" << true;
    QTest::newRow("installed, reached through a link") << "program linked" << true;
    QTest::newRow("no launcher") << "no launcher" << false;
    QTest::newRow("launcher not executable") << "launcher 0644" << false;
    QTest::newRow("program copied elsewhere") << "copy" << false;
  }
  void commandFor() {
    QFETCH(QString, layout);
    QFETCH(bool, launcher);
    QTemporaryDir dir;
    const QString bin = dir.filePath(QStringLiteral("prefix/bin"));
    const QString command = bin + u"/vellumbox"_qs;
    const QString program = QDir::cleanPath(bin + u'/' + QStringLiteral(LAUNCHER_PROGRAM));
    QVERIFY(QDir().mkpath(bin));
    QVERIFY(QDir().mkpath(QFileInfo(program).path()));
    const auto executable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    for (const QString& file : {command, program}) {
      QFile f(file);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.close();
      QVERIFY(QFile::setPermissions(file, executable));
    }
    QString running = program;
    if (layout == u"no launcher") QVERIFY(QFile::remove(command));
    if (layout == u"launcher 0644") QVERIFY(QFile::setPermissions(command, QFile::ReadOwner | QFile::WriteOwner));
    if (layout == u"program linked") {
      running = dir.filePath(QStringLiteral("link"));
      QVERIFY(QFile::link(QFileInfo(program).path(), running));
      running += u"/vellumbox"_qs;
    }
    if (layout == u"copy") {
      // The program alone in a folder of its own, with some other command two levels up.
      running = dir.filePath(QStringLiteral("prefix/other/vellumbox/vellumbox"));
      QVERIFY(QDir().mkpath(QFileInfo(running).path()));
      QVERIFY(QFile::copy(program, running));
    }
    QCOMPARE(::commandFor(running), launcher ? command : running);
  }
};

QTEST_GUILESS_MAIN(TestCommand)
#include "test_command_unix.moc"
