// The panel's state against a real store: layouts, the count label and the empty state,
// paging as the list scrolls, the selection when items go, reset, the keyed cards and
// the accessible names.

#include "panelfixture.h"
#include "ui/kit/look.h"
#include "ui/kit/textblock.h"
#include "ui/panelroot.h"
#include "ui/topbar.h"

#include <QAccessible>
#include <QLineEdit>
#include <QTextLayout>
#include <QThreadPool>

namespace {

TopBar* topBar(const PanelFixture& f) {
  return f.view->root()->topBar();
}

QPair<QString, QString> emptyState(const PanelFixture& f) {
  return f.view->strip->list()->emptyTexts();
}

}  // namespace

class TestStripView : public QObject {
  Q_OBJECT

private slots:
  void layoutWords_data() {
    QTest::addColumn<QString>("placement");
    QTest::addColumn<bool>("vertical");
    QTest::newRow("right") << "right" << true;
    QTest::newRow("left") << "left" << true;
    QTest::newRow("empty") << "" << true;
    QTest::newRow("other word") << "top" << true;
    QTest::newRow("letter case") << "Bottom" << true;
    QTest::newRow("bottom") << "bottom" << false;
  }
  void layoutWords() {
    QFETCH(QString, placement);
    QFETCH(bool, vertical);
    PanelFixture f;
    f.view->placement = placement;
    QCOMPARE(f.view->vertical.value(), vertical);
  }

  // The count label's four cases and the empty state's texts.
  void countAndEmpty() {
    PanelFixture f;
    QCOMPARE(topBar(f)->countText(), QString());
    QVERIFY(f.view->results.value().isEmpty());
    QCOMPARE(emptyState(f).first, QStringLiteral("Nothing copied yet"));
    QCOMPARE(emptyState(f).second,
             QStringLiteral("Copy some text, a link or an image and it will show up here."));

    f.addTexts(3, QStringLiteral("apple"));
    QCOMPARE(topBar(f)->countText(), QStringLiteral("3 items"));

    f.view->query = QStringLiteral("  pear ");
    QCOMPARE(topBar(f)->countText(), QStringLiteral("0 results"));
    QCOMPARE(emptyState(f).first, QStringLiteral("Nothing matches “pear”"));
    QCOMPARE(emptyState(f).second, QStringLiteral("Try other words, or the name of an app."));

    f.view->query = QStringLiteral("apple 1");
    QCOMPARE(topBar(f)->countText(), QStringLiteral("1 result"));

    // Only spaces: no search for the label, but the store still gets the text as typed.
    f.view->query = QStringLiteral("   ");
    QCOMPARE(topBar(f)->countText(), QStringLiteral("3 items"));
    QCOMPARE(f.view->results.value().size(), 3);

    f.view->settingsOpen = true;
    QCOMPARE(topBar(f)->countText(), QStringLiteral("Settings"));
    f.view->settingsOpen = false;

    locales::catalog().setLanguage(QStringLiteral("es"));
    QCOMPARE(topBar(f)->countText(), QStringLiteral("3 elementos"));
    locales::catalog().setLanguage(QStringLiteral("en"));
  }

  // The empty state's texts wrap into lines of even length, centred in the list, and a
  // search too long for one line wraps inside its word instead of running off the panel.
  void emptyStateWraps() {
    PanelFixture f;
    const QRectF area = QRectF(f.view->strip->list()->rect()).marginsRemoved(look::stripSidebarStyle.padding);
    auto [title, hint] = f.view->strip->list()->emptyLayout();
    QVERIFY(area.contains(title) && area.contains(hint));
    QCOMPARE(hint.center().x(), area.center().x());
    QTextLayout layout(emptyState(f).second, look::font(look::emptyHintStyle));
    layout.setTextOption(wrapOption(Qt::AlignLeft));
    layout.beginLayout();
    QList<qreal> widths;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(hint.width());
      widths << line.naturalTextWidth();
    }
    layout.endLayout();
    QCOMPARE(widths.size(), 2);
    QVERIFY2(widths[1] > 0.6 * widths[0], qPrintable(QStringLiteral("%1 %2").arg(widths[0]).arg(widths[1])));

    f.view->query = QString(80, u'w');
    std::tie(title, hint) = f.view->strip->list()->emptyLayout();
    QVERIFY(area.contains(title));
    QVERIFY(title.height() > 2 * QFontMetricsF(look::font(look::emptyTitleStyle)).height());
  }

  // 100 results: 40 cards, then a page more each time the list comes within 1400 pixels
  // of its end; a new search starts again at 40 and at the top.
  void paging_data() {
    QTest::addColumn<QString>("placement");
    QTest::newRow("sidebar") << "right";
    QTest::newRow("strip") << "bottom";
  }
  void paging() {
    QFETCH(QString, placement);
    PanelFixture f(placement, placement == u"bottom" ? QSize(1200, 360) : QSize(380, 780));
    f.addTexts(100);
    QCOMPARE(f.view->cards.size(), 40);
    QScrollBar* bar = f.mainBar();
    QVERIFY(bar->maximum() > stripView::kNearEnd);

    bar->setValue(bar->maximum() - stripView::kNearEnd + 10);
    f.settle();
    QCOMPARE(f.view->made.value(), 80);
    QCOMPARE(f.view->cards.size(), 80);

    // Still near the end after the page grew? Only a new approach adds the next one.
    bar->setValue(0);
    bar->setValue(bar->maximum());
    f.settle();
    QCOMPARE(f.view->cards.size(), 100);
    QCOMPARE(f.view->made.value(), 120);  // the limit, not the count
    bar->setValue(0);
    bar->setValue(bar->maximum());
    QCOMPARE(f.view->made.value(), 120);  // nothing more to make

    QTest::keyClicks(f.view->search, QStringLiteral("item"));
    QCOMPARE(f.view->query.value(), QStringLiteral("item"));
    QCOMPARE(f.view->cards.size(), 40);
    QCOMPARE(bar->value(), 0);
  }

  // A panel built hidden, as at start-up, over a long history: one page of cards, not two
  // (a list not laid out yet is not near its end).
  void hiddenBuildMakesOnePage() {
    QTemporaryDir dir;
    StorePtr store = Store::OpenStore(dir.filePath(QStringLiteral("history"))).value();
    for (int i = 0; i < 100; ++i) QVERIFY(!store->Add(textItem(QStringLiteral("item %1").arg(i))));
    SettingsStorePtr settings = SettingsStore::OpenSettings(dir.filePath(QStringLiteral("settings.json")));
    RecordedActions acts;
    stripView* view = newStripView(store, settings, &acts, nullptr);
    auto window = std::make_unique<QWidget>();
    view->build(window.get());
    window->ensurePolished();
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    QCOMPARE(view->cards.size(), 40);
    window.reset();
    delete view;
  }

  // The selection stays on its item wherever it moves, and falls back to the first
  // result when the item goes.
  void selectionFollowsHistory() {
    PanelFixture f;
    const QStringList ids = f.addTexts(5);
    QCOMPARE(f.view->selected.value(), ids[0]);
    f.view->selected = ids[2];
    f.store->Touch(ids[2]);
    f.settle();
    QCOMPARE(f.view->selected.value(), ids[2]);
    QCOMPARE(f.shownIds().front(), ids[2]);

    f.store->Delete(ids[2]);  // as the limit would
    f.settle();
    QCOMPARE(f.view->selected.value(), f.shownIds().front());

    f.store->Clear();
    f.settle();
    QCOMPARE(f.view->selected.value(), QString());
  }

  // In a history longer than the results let go off the UI thread, a change still shows
  // at once, and the cards keep the items they were given.
  void longHistoryFollowsChanges() {
    PanelFixture f;
    f.store->SetLimit(stripView::kLetGoAside + 10);
    const QStringList ids = f.addTexts(int(stripView::kLetGoAside) + 1);
    const ItemPtr shownFirst = f.view->shown.value().front();
    f.add(textItem(QStringLiteral("newest")));
    f.settle();
    QCOMPARE(f.view->results.value().size(), stripView::kLetGoAside + 2);
    QCOMPARE(f.view->results.value().front()->Text.toString(), QStringLiteral("newest"));
    QCOMPARE(f.view->selected.value(), ids[0]);  // kept while its item is there
    QThreadPool::globalInstance()->waitForDone();
    QCOMPARE(shownFirst->ID, ids[0]);
  }

  // A card whose item stays is the same card; a replaced item object (a fresh time)
  // reaches the card that shows it.
  void keyedCards() {
    PanelFixture f;
    const QStringList ids = f.addTexts(3);
    Card* kept = f.view->cards.value(ids[1]);
    QVERIFY(kept);
    f.add(textItem(QStringLiteral("newer")));
    f.settle();
    QCOMPARE(f.view->cards.value(ids[1]), kept);
    QCOMPARE(f.view->cards.size(), 4);

    f.store->Touch(ids[1]);
    f.settle();
    QCOMPARE(f.view->cards.value(ids[1]), kept);
    QCOMPARE(kept->item(), f.store->Get(ids[1]));
    QCOMPARE(kept->index(), 0);

    f.store->Delete(ids[1]);
    f.settle();
    QVERIFY(!f.view->cards.contains(ids[1]));
    QCOMPARE(f.view->cards.size(), 3);
  }

  // Reopening after a search and the settings page: list, empty search, first selected,
  // at the start, the list focused.
  void reset() {
    PanelFixture f;
    const QStringList ids = f.addTexts(60);
    f.view->query = QStringLiteral("item 5");
    f.view->selected = f.view->results.value().back()->ID;
    f.view->settingsOpen = true;
    QVERIFY(f.view->prefsPage->isVisible());
    QVERIFY(!f.view->strip->isVisible());

    f.view->reset();
    QCOMPARE(f.view->settingsOpen.value(), false);
    QCOMPARE(f.view->query.value(), QString());
    QCOMPARE(f.view->search->text(), QString());
    QCOMPARE(f.view->selected.value(), ids[0]);
    QVERIFY(f.view->strip->isVisible());
    QVERIFY(!f.view->prefsPage->isVisible());
    QCOMPARE(f.mainBar()->value(), 0);
    QCOMPARE(QApplication::focusWidget(), f.view->strip);
  }

  // The first nine results carry their Ctrl+number key cap; the tenth none.
  void keyCaps() {
    PanelFixture f;
    const QStringList ids = f.addTexts(12);
    QCOMPARE(f.view->cards.value(ids[0])->keyCap(), QStringLiteral("Ctrl+1"));
    QCOMPARE(f.view->cards.value(ids[8])->keyCap(), QStringLiteral("Ctrl+9"));
    QCOMPARE(f.view->cards.value(ids[9])->keyCap(), QString());
    f.store->Delete(ids[0]);
    f.settle();
    QCOMPARE(f.view->cards.value(ids[9])->keyCap(), QStringLiteral("Ctrl+9"));
  }

  // What each kind's card shows.
  void bodies() {
    PanelFixture f;
    Item files = textItem(QString());
    files.Kind = kind::Files;
    for (int i = 0; i < 7; ++i) files.Files << QDir::homePath() + QStringLiteral("/docs/f%1.txt").arg(i);
    files.Hash = hashOf(kind::Files, "seven");
    const QString filesId = f.add(files);
    Item link = textItem(QStringLiteral(" https://www.example.org/") + QString(400, u'a'));
    link.Kind = kind::Link;
    const QString linkId = f.add(link);
    const QString textId = f.add(textItem(QString(1000, u'x')));
    // Characters of two units each: the card still shows 900 of them and knows there is more.
    const QString pairsId = f.add(textItem(QStringLiteral("😀").repeated(901)));
    f.settle();

    const QStringList fileTexts = f.view->cards.value(filesId)->bodyTexts();
    QCOMPARE(fileTexts.size(), 10);  // five entries of name and folder
    QCOMPARE(fileTexts[0], QStringLiteral("f0.txt"));
#ifdef Q_OS_WIN
    QCOMPARE(fileTexts[1], QDir::toNativeSeparators(QDir::homePath() + QStringLiteral("/docs")));
#else
    QCOMPARE(fileTexts[1], QStringLiteral("~/docs"));
#endif
    QCOMPARE(fileTexts[8], QStringLiteral("f4.txt"));
    QCOMPARE(f.view->cards.value(filesId)->footerText(), QStringLiteral("7 files"));

    const QStringList linkTexts = f.view->cards.value(linkId)->bodyTexts();
    QCOMPARE(linkTexts[0], QStringLiteral("example.org"));
    QCOMPARE(linkTexts[1].size(), 301);
    QVERIFY(linkTexts[1].startsWith(u"https://www.example.org/aaa"));

    QCOMPARE(f.view->cards.value(textId)->bodyTexts().front(), QString(900, u'x') + u'…');
    QCOMPARE(f.view->cards.value(textId)->footerText(), QStringLiteral("1,000 characters"));
    QCOMPARE(f.view->cards.value(pairsId)->bodyTexts().front(), QStringLiteral("😀").repeated(900) + u'…');
    QCOMPARE(f.view->cards.value(pairsId)->footerText(), QStringLiteral("901 characters"));
  }

  // Ages follow the panel clock, not the wall clock.
  void agesFollowTheClock() {
    PanelFixture f;
    Item item = textItem(QStringLiteral("old"));
    item.Created = Timestamp::now();
    const QString id = f.add(item);
    f.settle();
    Card* card = f.view->cards.value(id);
    QCOMPARE(card->accessibleText(), QStringLiteral("Text, just now"));
    Timestamp later = f.view->now;
    later = later + std::chrono::minutes(5);
    f.view->now = later;
    QCOMPARE(card->accessibleText(), QStringLiteral("Text, 5 minutes ago"));
  }

  void accessibleNames() {
    PanelFixture f;
    const QStringList ids = f.addTexts(1);
    const auto name = [](QObject* o) {
      QAccessibleInterface* a = QAccessible::queryAccessibleInterface(o);
      return a ? a->text(QAccessible::Name) : QStringLiteral("<none>");
    };
    const auto role = [](QObject* o) { return QAccessible::queryAccessibleInterface(o)->role(); };
    QCOMPARE(name(f.view->search), QStringLiteral("Search history"));
    QCOMPARE(name(f.view->strip), QStringLiteral("Clipboard history"));
    QCOMPARE(role(f.view->strip), QAccessible::List);
    Card* card = f.view->cards.value(ids[0]);
    QCOMPARE(name(card), QStringLiteral("Text, just now"));
    QCOMPARE(role(card), QAccessible::ListItem);
    QVERIFY(QAccessible::queryAccessibleInterface(card)->state().selected);
    QCOMPARE(name(card->deleteButton()), QStringLiteral("Delete from history"));
    QCOMPARE(role(card->deleteButton()), QAccessible::Button);
    QCOMPARE(name(topBar(f)->settingsButton()), QStringLiteral("Settings"));
    QCOMPARE(role(topBar(f)->settingsButton()), QAccessible::Button);

    locales::catalog().setLanguage(QStringLiteral("es"));
    QCOMPARE(name(f.view->search), QStringLiteral("Buscar en el historial"));
    QCOMPARE(name(card->deleteButton()), QStringLiteral("Borrar del historial"));
    QCOMPARE(name(f.view->strip), QStringLiteral("Historial del portapapeles"));
    locales::catalog().setLanguage(QStringLiteral("en"));
  }

  // Moving through the list is read out card by card: while the list has the focus, its
  // focused item is the selected card.
  void focusedCard() {
    PanelFixture f;
    const QStringList ids = f.addTexts(2);
    f.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(f.view->strip);
    const auto focusedName = [list] {
      QAccessibleInterface* item = list->focusChild();
      return item && item->state().focused
                 ? item->text(QAccessible::Name) + u' ' + static_cast<Card*>(item->object())->item()->ID
                 : QString();
    };
    f.view->focusSearch();
    QCOMPARE(focusedName(), QString());
    f.view->focusStrip();
    QCOMPARE(focusedName(), QStringLiteral("Text, just now ") + ids[0]);
    QTest::keyClick(f.view->strip, Qt::Key_Down);
    QCOMPARE(focusedName(), QStringLiteral("Text, just now ") + ids[1]);
    QVERIFY(!QAccessible::queryAccessibleInterface(f.view->cards.value(ids[0]))->state().focused);
  }
};

QTEST_MAIN(TestStripView)
#include "test_stripview.moc"
