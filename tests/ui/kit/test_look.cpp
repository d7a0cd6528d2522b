// The look's colours that have to stay readable: every card header's texts over any
// accent a source application can bring, and the search highlight in both appearances.

#include "ui/kit/look.h"

#include <QTest>

class TestLook : public QObject {
  Q_OBJECT

private slots:
  // The named accents (the default, amber, the application colours of the generated
  // history) and a sweep over the colour cube: kind and age both reach 4.5:1.
  void headerTextContrast_data() {
    QTest::addColumn<QColor>("accent");
    QTest::newRow("default") << look::defaultAccent;
    for (const char* name : {"#f59e0b", "#3d7bd9", "#d9583d", "#2f9e6e", "#8a5cd6", "#c9962b", "#d64f8f",
                             "#ffff00", "#ffffff", "#000000", "#777777", "#767676"})
      QTest::newRow(name) << QColor(QString::fromLatin1(name));
  }
  void headerTextContrast() {
    QFETCH(QColor, accent);
    const look::HeaderInk ink = look::headerInk(accent);
    QVERIFY2(look::contrastRatio(ink.kind, accent) >= 4.5, qPrintable(ink.kind.name()));
    QVERIFY2(look::contrastRatio(ink.age, accent) >= 4.5, qPrintable(ink.age.name()));
  }
  void headerTextContrastEverywhere() {
    for (int r = 0; r < 256; r += 15)
      for (int g = 0; g < 256; g += 15)
        for (int b = 0; b < 256; b += 15) {
          const QColor accent(r, g, b);
          const look::HeaderInk ink = look::headerInk(accent);
          QVERIFY2(look::contrastRatio(ink.age, accent) >= 4.5 && look::contrastRatio(ink.kind, accent) >= 4.5,
                   qPrintable(accent.name()));
        }
    // White stays where it reads: on the default accent, the age keeps its softer shade.
    const look::HeaderInk onDefault = look::headerInk(look::defaultAccent);
    QCOMPARE(onDefault.kind, look::headerText);
    QVERIFY(onDefault.age != onDefault.kind);
  }

  void contrastRatio() {
    QCOMPARE(qRound(look::contrastRatio(Qt::white, Qt::black) * 100), 2100);
    QCOMPARE(qRound(look::contrastRatio(QColor("#767676"), Qt::white) * 100), 454);
  }

  // The highlighted word over its marker, and the marker against the card around it.
  void highlight() {
    for (const bool dark : {false, true}) {
      QVERIFY(look::contrastRatio(look::matchHighlightText.pick(dark), look::matchHighlight.pick(dark)) >= 4.5);
      QVERIFY(look::contrastRatio(look::matchHighlight.pick(dark), look::cardSurface.pick(dark)) >= 1.3);
    }
  }
};

QTEST_APPLESS_MAIN(TestLook)
#include "test_look.moc"
