// One card in a shown panel: the context menu's entry by what the source has, excluding
// an application, a menu whose card goes while it is open, other programs' names shown
// as they are, the delete button on hover, the pointer, and light and dark drawn at once
// when the appearance changes.

#include "core/excludedapps.h"
#include "panelfixture.h"
#include "support/shown.h"
#include "ui/kit/look.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QHelpEvent>
#include <QKeySequence>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QToolTip>

namespace {

QColor pixel(QWidget* widget, QPoint at) {
  return QColor(widget->grab(QRect(at, QSize(1, 1))).toImage().pixel(0, 0));
}

}  // namespace

class TestCard : public QObject {
  Q_OBJECT

private slots:
  void excludeEntry_data() {
    QTest::addColumn<SourceApp>("source");
    QTest::addColumn<QString>("label");
    QTest::newRow("named") << SourceApp{"Mail", "/usr/bin/mail", "/usr/bin/mail", {}, {}}
                           << "Don't save copies from Mail";
    QTest::newRow("no name: the ID") << SourceApp{{}, "c:\\apps\\mail.exe", "C:\\Apps\\Mail.exe", {}, {}}
                                     << "Don't save copies from c:\\apps\\mail.exe";
    QTest::newRow("only a path") << SourceApp{{}, {}, "/opt/x/bin/x", {}, {}}
                                 << "Don't save copies from /opt/x/bin/x";
    QTest::newRow("only a name: no menu") << SourceApp{"Mail", {}, {}, {}, {}} << "";
    QTest::newRow("unknown: no menu") << SourceApp{} << "";
  }
  void excludeEntry() {
    QFETCH(SourceApp, source);
    QFETCH(QString, label);
    PanelFixture f;
    Item item = textItem(QStringLiteral("from somewhere"));
    item.Source = source;
    const QString id = f.add(item);
    f.settle();
    QCOMPARE(f.view->cards.value(id)->excludeLabel(), label);
  }

  // The menu key on the list opens the selected card's menu, below its header and with
  // its first entry highlighted, as a secondary click on the card would; the exclusion is
  // there only when the source is known.
  void keyboardMenu_data() {
    QTest::addColumn<bool>("known");
    QTest::newRow("known source") << true;
    QTest::newRow("unknown source") << false;
  }
  void keyboardMenu() {
    QFETCH(bool, known);
    PanelFixture f;
    Item item = textItem(QStringLiteral("from mail"));
    if (known) item.Source = SourceApp{"Mail", "/usr/bin/mail", "/usr/bin/mail", {}, {}};
    const QString id = f.add(item);
    f.addTexts(1);
    f.view->strip->setFocus();
    QTest::keyClick(f.view->strip, Qt::Key_Down);
    QCOMPARE(f.view->selected.value(), id);
    Card* card = f.view->cards.value(id);

    QStringList entries;
    QPoint at;
    QTimer::singleShot(0, [&] {
      if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        for (QAction* action : menu->actions()) entries << action->text();
        at = menu->pos();
        QTest::keyClick(menu, Qt::Key_Return);  // the entry is highlighted from the start
      }
    });
    QContextMenuEvent press(QContextMenuEvent::Keyboard, QPoint(20, 10),
                            f.view->strip->mapToGlobal(QPoint(20, 10)));
    QApplication::sendEvent(f.view->strip, &press);
    QVERIFY(press.isAccepted());
    QStringList expected{QStringLiteral("Pin"), QStringLiteral("Edit…")};
    if (known) expected << QStringLiteral("Don't save copies from Mail");
    QCOMPARE(entries, expected);
    QCOMPARE(card->menuEntries(), expected);
    const QRect cardOnScreen(card->mapToGlobal(QPoint()), card->size());
    QVERIFY(cardOnScreen.contains(at));
    QVERIFY(at.y() >= cardOnScreen.top() + int(look::headerStyle.height) - 1);
    QVERIFY(f.store->Get(id)->Pinned);  // Enter took the highlighted first entry
    QVERIFY(f.settings->Get().ExcludedApps.isEmpty());
  }

  // The history changes while a card's menu is open and takes the card away (a new copy
  // pushing it off the page, a prune, a delete from elsewhere): the menu stays usable, and
  // its last entry still excludes the application.
  void menuOutlivesItsCard_data() {
    QTest::addColumn<bool>("choose");
    QTest::addColumn<bool>("keyboard");
    QTest::newRow("closed, opened by pointer") << false << false;
    QTest::newRow("entry chosen, opened by pointer") << true << false;
    QTest::newRow("entry chosen, opened by keyboard") << true << true;
  }
  void menuOutlivesItsCard() {
    QFETCH(bool, choose);
    QFETCH(bool, keyboard);
    PanelFixture f;
    Item item = textItem(QStringLiteral("from mail"));
    item.Source = SourceApp{"Mail", "/usr/bin/mail", "/usr/bin/mail", {}, {}};
    const QString id = f.add(item);
    f.addTexts(2);
    QPointer<Card> card = f.view->cards.value(id);
    QVERIFY(card);

    bool menuSeen = false, cardGone = false;
    QTimer::singleShot(0, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) return;
      menuSeen = true;
      QVERIFY(f.store->Delete(id));
      // The change reaches the list inside the menu's loop, which disposes of the card.
      QTRY_VERIFY(!card);
      cardGone = true;
      QVERIFY(menu->isVisible());
      if (choose) menu->setActiveAction(menu->actions().last());  // the exclusion
      QTest::keyClick(menu, choose ? Qt::Key_Return : Qt::Key_Escape);
    });
    card->openMenu(keyboard ? std::nullopt : std::optional<QPoint>(card->mapToGlobal(QPoint(20, 20))));
    QVERIFY(menuSeen);
    QVERIFY(cardGone);
    QVERIFY(!f.store->Get(id));
    QCOMPARE(f.settings->Get().ExcludedApps.size(), choose ? 1 : 0);
    if (choose) QCOMPARE(f.settings->Get().ExcludedApps[0].Path, QStringLiteral("/usr/bin/mail"));
    QVERIFY(!QApplication::activePopupWidget());
  }

  // Another program's name is shown as the characters it is, never read as markup: in
  // the header's tooltip and in the menu entry (where "&" would make a mnemonic).
  void namesShownAsTheyAre_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("tags") << "<b>Bold</b> <img src=\"x.png\">";
    QTest::newRow("entity") << "Tom &amp; Jerry";
    QTest::newRow("ampersand") << "Salt & Pepper";
    QTest::newRow("plain") << "Mail";
  }
  void namesShownAsTheyAre() {
    QFETCH(QString, name);
    PanelFixture f;
    Item item = textItem(QStringLiteral("from somewhere"));
    item.Source = SourceApp{name, "/usr/bin/x", "/usr/bin/x", {}, {}};
    const QString id = f.add(item);
    f.settle();
    Card* card = f.view->cards.value(id);

    const QPoint inHeader(20, 10);
    QHelpEvent help(QEvent::ToolTip, inHeader, card->mapToGlobal(inHeader));
    QApplication::sendEvent(card, &help);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(shownText(QToolTip::text()), QStringLiteral("Copied from ") + name);
    QToolTip::hideText();

    QString entry;
    QTimer::singleShot(0, [&] {
      if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        entry = menu->actions().last()->text();
        menu->close();
      }
    });
    card->openMenu();
    QVERIFY(QKeySequence::mnemonic(entry).isEmpty());
    QCOMPARE(entry.replace(QStringLiteral("&&"), QStringLiteral("&")),
             QStringLiteral("Don't save copies from ") + name);
  }

  // Excluding an application records it once in the settings and keeps its items.
  void excludeApp() {
    PanelFixture f;
    Item item = textItem(QStringLiteral("from mail"));
    item.Source = SourceApp{"Mail", "/usr/bin/mail", "/usr/bin/mail", {}, {}};
    const QString id = f.add(item);
    f.settle();
    f.view->excludeApp(f.store->Get(id));
    f.view->excludeApp(f.store->Get(id));
    const QList<ExcludedApp> excluded = f.settings->Get().ExcludedApps;
    QCOMPARE(excluded.size(), 1);
    QCOMPARE(excluded[0].Path, QStringLiteral("/usr/bin/mail"));
    QVERIFY(f.store->Get(id));
    const SettingsStorePtr reread =
        SettingsStore::OpenSettings(f.dir.filePath(QStringLiteral("settings.json")));
    QCOMPARE(reread->Get().ExcludedApps, excluded);
  }

  // The delete button shows while the pointer is over the card and removes the item.
  void deleteButton() {
    PanelFixture f;
    const QStringList ids = f.addTexts(2);
    Card* card = f.view->cards.value(ids[0]);
    QVERIFY(!card->deleteButton()->isVisible());
    QEnterEvent enter(QPointF(20, 20), QPointF(20, 20), card->mapToGlobal(QPointF(20, 20)));
    QCoreApplication::sendEvent(card, &enter);
    QVERIFY(card->deleteButton()->isVisible());
    QVERIFY(card->hovered());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(card, &leave);
    QVERIFY(!card->deleteButton()->isVisible());

    card->deleteButton()->click();
    f.settle();
    QVERIFY(!f.store->Get(ids[0]));
    QCOMPARE(f.view->selected.value(), ids[1]);
  }

  // A press selects; a double click also pastes, not as plain text.
  void pointer() {
    PanelFixture f;
    const QStringList ids = f.addTexts(3);
    Card* second = f.view->cards.value(ids[1]);
    QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(40, 100));
    QCOMPARE(f.view->selected.value(), ids[1]);
    QVERIFY(f.acts.calls.isEmpty());
    QTest::mouseClick(second, Qt::RightButton, {}, QPoint(40, 100));
    QCOMPARE(f.view->selected.value(), ids[1]);
    Card* third = f.view->cards.value(ids[2]);
    QTest::mouseDClick(third, Qt::LeftButton, {}, QPoint(40, 100));
    QCOMPARE(f.view->selected.value(), ids[2]);
    QCOMPARE(f.acts.calls.size(), 1);
    QCOMPARE(f.acts.calls[0].what, QStringLiteral("paste"));
    QCOMPARE(f.acts.calls[0].id, ids[2]);
    QCOMPARE(f.acts.calls[0].flag, false);
  }

  // Switching the appearance redraws the panel background and the card surfaces.
  void appearanceSwitches() {
    PanelFixture f;
    const QStringList ids = f.addTexts(1);
    Card* card = f.view->cards.value(ids[0]);
    const QPoint inBody(card->width() / 2, card->height() - 10);
    QWidget* root = f.window.get();
    const QPoint beside(4, root->height() - 4);
    f.view->dark = false;
    QCOMPARE(pixel(root, beside), look::panelBackground.light);
    QCOMPARE(pixel(card, inBody), look::cardSurface.light);
    f.view->dark = true;
    QCOMPARE(pixel(root, beside), look::panelBackground.dark);
    QCOMPARE(pixel(card, inBody), look::cardSurface.dark);
  }
};

QTEST_MAIN(TestCard)
#include "test_card.moc"
