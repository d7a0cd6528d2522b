// Pinned cards and secrets in a shown panel: the pinned section first under its label in
// both layouts, Ctrl+P, Ctrl+number across the sections, and the masked card of a secret
// with its accessible name, its reveal and its countdown.

#include "panelfixture.h"
#include "ui/kit/look.h"

#include <QAccessible>
#include <QKeyEvent>

namespace {

const QString kToken = QStringLiteral("ghp_AbCdEfGhIjKlMnOpQrStUvWxYz0123456789");

}  // namespace

class TestPins : public QObject {
  Q_OBJECT

private slots:
  // Pinned cards come first, after the label: above them in the sidebar, beside them in
  // the strip; without pins there is no label.
  void pinnedSectionFirst_data() {
    QTest::addColumn<QString>("placement");
    QTest::newRow("sidebar") << "right";
    QTest::newRow("strip") << "bottom";
  }
  void pinnedSectionFirst() {
    QFETCH(QString, placement);
    const bool strip = placement == u"bottom";
    PanelFixture f(placement, strip ? QSize(1400, 360) : QSize(380, 900));
    const QStringList ids = f.addTexts(4);
    CardList* list = f.view->strip->list();
    QVERIFY(list->pinnedLabel.isEmpty());
    QVERIFY(f.store->Pin(ids[2]));
    QVERIFY(f.store->Pin(ids[3]));
    f.settle();
    QCOMPARE(f.shownIds(), QStringList({ids[3], ids[2], ids[0], ids[1]}));
    const QRectF label = list->pinnedLabel;
    QVERIFY(!label.isEmpty());
    const QRect first = f.view->cards.value(ids[3])->geometry();
    const QRect third = f.view->cards.value(ids[0])->geometry();
    if (strip) {
      QVERIFY(label.right() <= first.left());
      QCOMPARE(label.height(), qreal(first.height()));
      QVERIFY(first.left() < third.left());
    } else {
      QVERIFY(label.bottom() <= first.top());
      QCOMPARE(label.width(), qreal(first.width()));
      QVERIFY(first.top() < third.top());
    }
    // Searching keeps the order, pins first.
    f.view->query = QStringLiteral("item");
    f.settle();
    QCOMPARE(f.shownIds(), QStringList({ids[3], ids[2], ids[0], ids[1]}));
    f.view->query = QStringLiteral("item 1");
    f.settle();
    QCOMPARE(f.shownIds(), QStringList({ids[2]}));  // "item 1" is pinned
    QVERIFY(!list->pinnedLabel.isEmpty());
    f.view->query = QStringLiteral("item 3");
    f.settle();
    QVERIFY(list->pinnedLabel.isEmpty());
  }

  // Ctrl+P pins the selected card and, again, unpins it; it stays selected. The pin shows
  // in the accessible name.
  void ctrlP() {
    PanelFixture f;
    const QStringList ids = f.addTexts(3);
    f.view->focusStrip();
    f.view->selected = ids[2];
    QTest::keyClick(f.view->strip, Qt::Key_P, Qt::ControlModifier);
    f.settle();
    QVERIFY(f.store->Get(ids[2])->Pinned);
    QCOMPARE(f.shownIds().first(), ids[2]);
    QCOMPARE(f.view->selected.value(), ids[2]);
    QVERIFY(f.view->cards.value(ids[2])->accessibleText().endsWith(QStringLiteral(", Pinned")));
    QTest::keyClick(f.view->strip, Qt::Key_P, Qt::ControlModifier);
    f.settle();
    QVERIFY(!f.store->Get(ids[2])->Pinned);
    QCOMPARE(f.view->selected.value(), ids[2]);
    QCOMPARE(f.view->strip->list()->pinnedLabel, QRectF());
  }

  // Ctrl+1…9 count from the first card shown, pinned ones included, as the key caps do.
  void numbersAcrossSections() {
    PanelFixture f;
    const QStringList ids = f.addTexts(4);
    QVERIFY(f.store->Pin(ids[3]));
    f.settle();
    QCOMPARE(f.view->cards.value(ids[3])->keyCap(), QStringLiteral("Ctrl+1"));
    QCOMPARE(f.view->cards.value(ids[0])->keyCap(), QStringLiteral("Ctrl+2"));
    f.view->focusStrip();
    QTest::keyClick(f.view->strip, Qt::Key_1, Qt::ControlModifier);
    QTest::keyClick(f.view->strip, Qt::Key_2, Qt::ControlModifier);
    QCOMPARE(f.acts.calls.size(), 2);
    QCOMPARE(f.acts.calls[0].id, ids[3]);
    QCOMPARE(f.acts.calls[1].id, ids[0]);
  }

  // A secret's card names its rule and length, never its text, in the body and in the
  // accessible name; Shift held on the list and "Show" reveal it; its footer counts down.
  void maskedSecret_data() {
    QTest::addColumn<QString>("placement");
    QTest::newRow("sidebar") << "right";
    QTest::newRow("strip") << "bottom";
  }
  void maskedSecret() {
    QFETCH(QString, placement);
    PanelFixture f(placement, placement == u"bottom" ? QSize(1400, 360) : QSize(380, 900));
    const Timestamp now = Timestamp::now();
    f.view->now = now;
    Item secret = textItem(kToken, now.plusSeconds(-150));
    secret.Secret = QStringLiteral("github");
    const QString id = f.add(secret);
    f.settle();
    Card* card = f.view->cards.value(id);
    QVERIFY(card->masked());
    QCOMPARE(card->bodyTexts(), QStringList{QStringLiteral("GitHub token · 40 characters")});
    QCOMPARE(card->accessibleText(), QStringLiteral("GitHub token, 3 minutes ago"));
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(card);
    for (auto t : {QAccessible::Name, QAccessible::Description, QAccessible::Value})
      QVERIFY(!a->text(t).contains(QStringLiteral("ghp_")));
    QCOMPARE(card->footerText(), QStringLiteral("Forgotten in 8 minutes"));
    QCOMPARE(card->menuEntries(), QStringList({QStringLiteral("Pin"), QStringLiteral("Edit…"), QStringLiteral("Show")}));

    f.view->focusStrip();
    QTest::keyPress(f.view->strip, Qt::Key_Shift, Qt::ShiftModifier);
    QVERIFY(!card->masked());
    QCOMPARE(card->bodyTexts(), QStringList{kToken});
    QTest::keyRelease(f.view->strip, Qt::Key_Shift);
    QVERIFY(card->masked());

    f.view->toggleReveal(id);
    QCOMPARE(card->bodyTexts(), QStringList{kToken});
    QCOMPARE(card->menuEntries(), QStringList({QStringLiteral("Pin"), QStringLiteral("Edit…"), QStringLiteral("Hide")}));
    f.view->toggleReveal(id);
    QVERIFY(card->masked());

    // Pinned, it is kept, and the card says so; never forgotten, it says until when.
    f.view->togglePin(id);
    f.settle();
    QCOMPARE(f.view->cards.value(id)->footerText(), QStringLiteral("Pinned, so it is saved"));
    f.view->togglePin(id);
    f.settings->Update([](Settings& s) { s.ForgetSecretsMinutes = 0; });
    f.settle();
    QCOMPARE(f.view->cards.value(id)->footerText(), QStringLiteral("Forgotten when Vellumbox quits"));
  }
};

QTEST_MAIN(TestPins)
#include "test_pins.moc"
