// Copies seen on both clipboard paths: each recorded once, repeats recorded again.

#include "core/echofilter.h"

#include <QTest>

class TestEchoFilter : public QObject {
  Q_OBJECT
private slots:
  // steps: "t" or "w" (the toolkit or Wayland path) and a hash; recorded: one letter per sighting, r (recorded) or e (dropped as an echo).
  void sightings_data() {
    QTest::addColumn<bool>("active");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("recorded");
    const auto steps = [](const char* s) { return QString::fromLatin1(s).split(u' '); };
    QTest::newRow("one path only: every sighting") << false << steps("t:a w:a t:a") << QStringLiteral("rrr");
    QTest::newRow("X copy, then its Wayland echo") << true << steps("t:a w:a") << QStringLiteral("re");
    QTest::newRow("the echo first seen on the other path") << true << steps("w:a t:a") << QStringLiteral("re");
    QTest::newRow("a copy repeated on purpose") << true << steps("t:a w:a t:a w:a") << QStringLiteral("rere");
    QTest::newRow("Wayland burst, X later sees only the last")
        << true << steps("w:a w:b w:c t:c") << QStringLiteral("rrre");
    QTest::newRow("a copy never echoed leaves the next alone")
        << true << steps("t:a t:b w:b w:a") << QStringLiteral("rrer");
    QTest::newRow("an empty hash is never an echo") << true << steps("t: w:") << QStringLiteral("rr");
  }
  void sightings() {
    QFETCH(bool, active);
    QFETCH(QStringList, steps);
    EchoFilter filter;
    filter.setActive(active);
    QString recorded;
    for (const QString& step : steps) {
      const QString path = step.section(u':', 0, 0);
      const QString hash = step.section(u':', 1);
      const bool echo = filter.echo(path == u"t" ? CapturePath::Toolkit : CapturePath::Wayland, hash);
      recorded += echo ? u'e' : u'r';
    }
    QTEST(recorded, "recorded");
  }
};

QTEST_APPLESS_MAIN(TestEchoFilter)
#include "test_echofilter.moc"
