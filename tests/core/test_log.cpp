#include "core/log.h"
#include "support/logcapture.h"

#include <QRegularExpression>
#include <QTest>

class TestLog : public QObject {
  Q_OBJECT
private slots:
  // Each line carries the local date and time, then the text, then one line break;
  // Qt's own warnings come out the same way.
  void linesAreDatePrefixed() {
    LogCapture log;
    vlog::line(QStringLiteral("vellumbox: save: disk full"));
    vlog::installQtHandler();
    qWarning("a toolkit warning");
    qInstallMessageHandler(nullptr);
    const QStringList lines = log.text().split(u'\n');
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
