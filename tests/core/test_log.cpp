#include "core/log.h"

#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTest>
#include <cstdio>

#ifndef _WIN32
#include <unistd.h>
#endif

class TestLog : public QObject {
  Q_OBJECT
private slots:
  // Each line carries the local date and time, then the text, then one line break;
  // Qt's own warnings come out the same way.
  void linesAreDatePrefixed() {
    QTemporaryFile file;
    QVERIFY(file.open());
    fflush(stderr);
    int saved = dup(fileno(stderr));
    QVERIFY(dup2(file.handle(), fileno(stderr)) >= 0);
    vlog::line(QStringLiteral("vellumbox: save: disk full"));
    vlog::installQtHandler();
    qWarning("a toolkit warning");
    qInstallMessageHandler(nullptr);
    fflush(stderr);
    dup2(saved, fileno(stderr));
    close(saved);

    file.seek(0);
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[2], QString());
    const QRegularExpression prefix(QStringLiteral(R"(^\d{4}/\d\d/\d\d \d\d:\d\d:\d\d )"));
    QVERIFY(prefix.match(lines[0]).hasMatch());
    QCOMPARE(lines[0].mid(20), QStringLiteral("vellumbox: save: disk full"));
    QCOMPARE(lines[1].mid(20), QStringLiteral("a toolkit warning"));
  }
};

QTEST_GUILESS_MAIN(TestLog)
#include "test_log.moc"
