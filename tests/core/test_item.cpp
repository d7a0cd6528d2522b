/*
 * Checks the two functions that give an item its identity: newID, by the form, date and difference
 * of its results, and hashOf, by digests of known payloads. Apart from one digest written out, the
 * expected ones are computed with QCryptographicHash over the kind word, a zero byte and the
 * payload, which fixes the layout of the hashed bytes.
 */
#include "core/item.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRegularExpression>
#include <QTest>

class TestItem : public QObject {
  Q_OBJECT
private slots:
  void newIdFormat() {
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const QString a = newID();
    const QString b = newID();
    const QDateTime after = QDateTime::currentDateTimeUtc();
    const QRegularExpression form(QStringLiteral("^\\d{8}T\\d{6}-[0-9a-f]{12}$"));
    QVERIFY2(form.match(a).hasMatch(), qPrintable(a));
    // 8 date digits, T, 6 time digits, a hyphen and 12 hexadecimal digits; the first 15 characters
    // are the stamp read below.
    QCOMPARE(a.size(), 28);
    QVERIFY(a != b);
    // The date part is UTC.
    const QDateTime stamp = QDateTime::fromString(a.left(15), QStringLiteral("yyyyMMdd'T'HHmmss"));
    // fromString yields local time, so the same date and time are relabelled as UTC; converting
    // them would shift the hour.
    const QDateTime utc(stamp.date(), stamp.time(), Qt::UTC);
    // The stamp has whole seconds only: an ID made at 05.9 s says 05, earlier than before, hence
    // the second of slack.
    QVERIFY(utc >= before.addSecs(-1) && utc <= after);
  }

  void hashOf_data() {
    QTest::addColumn<QString>("kindWord");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("digest");
    QTest::newRow("text") << "text" << QByteArray("hello")
                          << "306f89347195cc05509ddca47462e259aac6fd01943d2557004ea6f26370cd58";
    QTest::newRow("empty payload")
        << "text" << QByteArray()
        << QString::fromLatin1(
               QCryptographicHash::hash(QByteArray("text\0", 5), QCryptographicHash::Sha256).toHex());
    // Long enough for every block path of a vectorised digest, and not a multiple of 64.
    QByteArray large(3 * 1024 * 1024 + 7, Qt::Uninitialized);
    // i * 131 alone repeats every 256 bytes; i >> 9 changes the pattern every 512, so skipped or
    // swapped blocks alter the digest.
    for (qsizetype i = 0; i < large.size(); ++i) large[i] = char((i * 131) ^ (i >> 9));
    // Length 6 takes in the literal's own terminator, which serves as the zero byte after the kind
    // word.
    QTest::newRow("large payload")
        << "image" << large
        << QString::fromLatin1(
               QCryptographicHash::hash(QByteArray("image", 6) + large, QCryptographicHash::Sha256).toHex());
  }
  void hashOf() {
    QFETCH(QString, kindWord);
    QFETCH(QByteArray, payload);
    QFETCH(QString, digest);
    QCOMPARE(::hashOf(kindWord, payload), digest);
  }

  // The kind word separates content; surrounding spaces are content.
  void hashesDiffer() {
    QVERIFY(::hashOf(kind::Text, "abc") != ::hashOf(kind::Files, "abc"));
    QVERIFY(::hashOf(kind::Text, "abc") != ::hashOf(kind::Text, " abc"));
    QVERIFY(::hashOf(kind::Text, "abc") != ::hashOf(kind::Text, "abc "));
  }
};

QTEST_GUILESS_MAIN(TestItem)
#include "test_item.moc"
