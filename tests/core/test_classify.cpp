/*
 * Feeds tables of sample texts and format lists to classify and isConcealed and compares the
 * answers. Each _data slot fills the rows, and QTest then runs the slot of the same name without
 * _data once per row. QFETCH finds a cell by its column name, so the two slots must agree on the
 * names and types of the columns.
 */
#include "core/classify.h"
#include "core/item.h"

#include <QTest>

class TestClassify : public QObject {
  Q_OBJECT
private slots:
  void kinds_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("kind");
    QTest::newRow("colour, 6 digits, spaces around") << "  #1a2b3c \n" << kind::Color;
    QTest::newRow("colour, 3 digits") << "#abc" << kind::Color;
    // Of the lengths tried, 3, 6 and 8 digits make a colour while 4 and 5 do not, so this stays
    // text although its digits are valid.
    QTest::newRow("4 digits") << "#abcd" << kind::Text;
    QTest::newRow("colour, 8 digits") << "#11223344" << kind::Color;
    QTest::newRow("colour, mixed case") << "#AbCdEf" << kind::Color;
    QTest::newRow("5 digits") << "#abcde" << kind::Text;
    QTest::newRow("not hexadecimal") << "#abcdeg" << kind::Text;
    QTest::newRow("no hash") << "abcdef" << kind::Text;
    QTest::newRow("link") << "https://example.com/a?b=c" << kind::Link;
    QTest::newRow("link, spaces around") << " http://example.com \n" << kind::Link;
    // Spaces are ignored only at the ends: the row above is still a link, but a space inside makes
    // the whole text plain.
    QTest::newRow("link with a space in its path") << "https://example.com/a b" << kind::Text;
    QTest::newRow("link, capital scheme") << "HTTPS://example.com/a" << kind::Link;
    QTest::newRow("bare scheme") << "https://" << kind::Text;
    QTest::newRow("mailto") << "mailto:someone@example.com" << kind::Text;
    QTest::newRow("other scheme") << "ftp://example.com/file" << kind::Text;
    QTest::newRow("tab inside") << "https://example.com/\tx" << kind::Text;
    QTest::newRow("two lines") << "https://example.com/\nhttps://example.org/" << kind::Text;
    QTest::newRow("plain") << "hello world" << kind::Text;
    QTest::newRow("malformed percent escape") << "https://example.com/%zz" << kind::Text;
    QTest::newRow("control character") << QStringLiteral("https://example.com/a\u0001b") << kind::Text;
    QTest::newRow("delete character") << QStringLiteral("https://example.com/\u007f") << kind::Text;
    QTest::newRow("well-formed escape") << "https://example.com/a%20b" << kind::Link;
    QTest::newRow("international address") << QStringLiteral("https://例え.jp/パス") << kind::Link;
  }
  void kinds() {
    QFETCH(QString, text);
    QFETCH(QString, kind);
    QCOMPARE(classify(text), kind);
  }

  // Any one marker name among ordinary ones conceals the copy; the match is exact.
  void concealed_data() {
    QTest::addColumn<QStringList>("formats");
    QTest::addColumn<bool>("concealed");
    // The rows follow concealedFormats(), so a name added there is tested without a change here.
    for (const QString& name : concealedFormats())
      QTest::newRow(qPrintable(name)) << QStringList{QStringLiteral("text/plain"), name} << true;
    QTest::newRow("ordinary") << QStringList{QStringLiteral("text/plain"), QStringLiteral("text/html")}
                              << false;
    QTest::newRow("other case") << QStringList{QStringLiteral("X-KDE-PasswordManagerHint")} << false;
    QTest::newRow("nothing") << QStringList{} << false;
  }
  void concealed() {
    QFETCH(QStringList, formats);
    QFETCH(bool, concealed);
    QCOMPARE(isConcealed(formats), concealed);
  }
};

QTEST_GUILESS_MAIN(TestClassify)
#include "test_classify.moc"
