// The panel driven from the keyboard, the wheel and input methods, as tables: every row of
// the list's and the search field's key tables in both layouts, what Escape does by where
// the focus is, the window shortcuts, typing on the list, compositions and the wheel.

#include "panelfixture.h"
#include "ui/keys.h"
#include "ui/kit/look.h"
#include "ui/panelroot.h"
#include "ui/prefs/pagebuttons.h"
#include "ui/prefs/prefspage.h"
#include "ui/topbar.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QWheelEvent>

namespace {

constexpr int kItems = 5;
constexpr int kUnchanged = -2;  // the selection is not checked
constexpr int kNone = -1;       // nothing selected

struct KeyRow {
  int key;
  Qt::KeyboardModifiers mods;
};

QString describe(const RecordedActions& acts) {
  QStringList out;
  for (const auto& c : acts.calls) out << QStringLiteral("%1 %2 %3").arg(c.what, c.id).arg(c.flag);
  return out.join(u"; ");
}

}  // namespace

class TestKeys : public QObject {
  Q_OBJECT

  // The position of the selection in the results, kNone when nothing is selected.
  static int selectedIndex(const PanelFixture& f) { return int(f.view->indexOf(f.view->selected)); }
  static QString focusName(const PanelFixture& f) {
    QWidget* w = QApplication::focusWidget();
    if (w == f.view->search) return QStringLiteral("search");
    if (w == f.view->strip) return QStringLiteral("strip");
    return w ? QString::fromLatin1(w->metaObject()->className()) : QStringLiteral("none");
  }

private slots:
  // One key on the card list with the third of five cards selected (start), by layout.
  void stripKey_data() {
    QTest::addColumn<QString>("placement");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("mods");
    QTest::addColumn<bool>("handled");
    QTest::addColumn<int>("index");      // the selection afterwards
    QTest::addColumn<QString>("focus");  // where the focus is afterwards
    QTest::addColumn<QString>("call");   // what the panel asked of the application, "paste 2 1"
    QTest::addColumn<int>("removed");    // the index of the item deleted, or -1
    const int none = Qt::NoModifier, shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier;
    const int alt = Qt::AltModifier;
    const QString side = QStringLiteral("right"), strip = QStringLiteral("bottom");
    const auto row = [](const char* name, const QString& placement, int start, int key, int mods,
                        bool handled, int index, const char* focus, const char* call, int removed = -1) {
      QTest::newRow(name) << placement << start << key << mods << handled << index
                          << QString::fromLatin1(focus) << QString::fromLatin1(call) << removed;
    };
    for (const QString& p : {side, strip}) {
      const QByteArray at = p == side ? "sidebar: " : "strip: ";
      row(at + "Enter pastes", p, 2, Qt::Key_Return, none, true, 2, "strip", "paste 2 0");
      row(at + "keypad Enter pastes", p, 2, Qt::Key_Enter, Qt::KeypadModifier, true, 2, "strip", "paste 2 0");
      row(at + "Shift+Enter pastes plain", p, 2, Qt::Key_Return, shift, true, 2, "strip", "paste 2 1");
      row(at + "Ctrl+Enter copies", p, 2, Qt::Key_Return, ctrl, true, 2, "strip", "copy 2 0");
      row(at + "Ctrl+C copies", p, 2, Qt::Key_C, ctrl, true, 2, "strip", "copy 2 0");
      row(at + "Delete selects the next", p, 2, Qt::Key_Delete, none, true, 3, "strip", "", 2);
      row(at + "Backspace on the last selects the one before", p, 4, Qt::Key_Backspace, none, true, 3,
          "strip", "", 4);
      row(at + "Ctrl+Delete", p, 1, Qt::Key_Delete, ctrl, true, 2, "strip", "", 1);
      row(at + "Ctrl+Backspace", p, 1, Qt::Key_Backspace, ctrl, true, 2, "strip", "", 1);
      row(at + "Shift+Delete goes on", p, 2, Qt::Key_Delete, shift, false, 2, "strip", "");
      row(at + "Tab stays", p, 2, Qt::Key_Tab, none, true, 2, "strip", "");
      row(at + "Shift+Tab to the search", p, 2, Qt::Key_Backtab, shift, true, 2, "search", "");
      row(at + "Space does nothing", p, 2, Qt::Key_Space, none, true, 2, "strip", "");
      row(at + "Shift+Space does nothing", p, 2, Qt::Key_Space, shift, true, 2, "strip", "");
      row(at + "Home", p, 3, Qt::Key_Home, none, true, 0, "strip", "");
      row(at + "Shift+End", p, 0, Qt::Key_End, shift, true, 4, "strip", "");
      row(at + "slash to the search", p, 2, Qt::Key_Slash, none, true, 2, "search", "");
      row(at + "Ctrl+F to the search", p, 2, Qt::Key_F, ctrl, true, 2, "search", "");
      row(at + "Ctrl+Z with nothing deleted", p, 2, Qt::Key_Z, ctrl, true, 2, "strip", "");
      row(at + "Ctrl+P pins: first, still selected", p, 2, Qt::Key_P, ctrl, true, 0, "strip", "");
      row(at + "Ctrl+other goes on", p, 2, Qt::Key_X, ctrl, false, 2, "strip", "");
      row(at + "Alt+Down goes on", p, 2, Qt::Key_Down, alt, false, 2, "strip", "");
      row(at + "Ctrl+Shift+C goes on", p, 2, Qt::Key_C, ctrl | shift, false, 2, "strip", "");
      row(at + "a letter goes on", p, 2, Qt::Key_A, none, false, 2, "strip", "");
    }
    row("sidebar: Up", side, 2, Qt::Key_Up, none, true, 1, "strip", "");
    row("sidebar: Up on the first to the search", side, 0, Qt::Key_Up, none, true, 0, "search", "");
    row("sidebar: Up with nothing selected", side, kNone, Qt::Key_Up, none, true, kNone, "search", "");
    row("sidebar: Shift+Down", side, 2, Qt::Key_Down, shift, true, 3, "strip", "");
    row("sidebar: Down on the last stays", side, 4, Qt::Key_Down, none, true, 4, "strip", "");
    row("sidebar: Down with nothing selected", side, kNone, Qt::Key_Down, none, true, 0, "strip", "");
    row("sidebar: Left does nothing", side, 2, Qt::Key_Left, none, true, 2, "strip", "");
    row("sidebar: Right does nothing", side, 2, Qt::Key_Right, none, true, 2, "strip", "");
    row("strip: Up to the search", strip, 2, Qt::Key_Up, none, true, 2, "search", "");
    row("strip: Down does nothing", strip, 2, Qt::Key_Down, none, true, 2, "strip", "");
    row("strip: Left", strip, 2, Qt::Key_Left, none, true, 1, "strip", "");
    row("strip: Left on the first stays", strip, 0, Qt::Key_Left, none, true, 0, "strip", "");
    row("strip: Shift+Right", strip, 2, Qt::Key_Right, shift, true, 3, "strip", "");
    row("strip: Left with nothing selected", strip, kNone, Qt::Key_Left, none, true, 0, "strip", "");
  }
  void stripKey() {
    QFETCH(QString, placement);
    QFETCH(int, start);
    QFETCH(int, key);
    QFETCH(int, mods);
    QFETCH(bool, handled);
    QFETCH(int, index);
    QFETCH(QString, focus);
    QFETCH(QString, call);
    QFETCH(int, removed);
    PanelFixture f(placement, placement == u"bottom" ? QSize(1400, 360) : QSize(380, 780));
    const QStringList ids = f.addTexts(kItems);
    f.view->selected = start == kNone ? QStringLiteral("gone") : ids[start];
    f.view->focusStrip();
    const QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(mods));
    QCOMPARE(keys::stripKey(*f.view, event), handled);
    f.settle();

    QString expected = call;
    if (!call.isEmpty()) {
      const QStringList parts = call.split(u' ');
      expected = QStringLiteral("%1 %2 %3").arg(parts[0], ids[parts[1].toInt()], parts[2]);
    }
    QCOMPARE(describe(f.acts), expected);
    if (removed >= 0) {
      QVERIFY(!f.store->Get(ids[removed]));
      QCOMPARE(f.store->Len(), kItems - 1);
      QCOMPARE(f.view->selected.value(), ids[index]);
    } else {
      QCOMPARE(f.store->Len(), kItems);
      if (index != kUnchanged) QCOMPARE(selectedIndex(f), index);
    }
    QCOMPARE(focusName(f), focus);
    if (focus == u"search") QCOMPARE(f.view->search->cursorPosition(), int(f.view->search->text().size()));
  }

  // With no results every key is harmless; Delete and the arrows still count as handled.
  void noResults_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("mods");
    QTest::addColumn<bool>("handled");
    QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier) << true;
    QTest::newRow("Ctrl+C") << int(Qt::Key_C) << int(Qt::ControlModifier) << true;
    QTest::newRow("Delete") << int(Qt::Key_Delete) << int(Qt::NoModifier) << true;
    QTest::newRow("Down") << int(Qt::Key_Down) << int(Qt::NoModifier) << true;
    QTest::newRow("End") << int(Qt::Key_End) << int(Qt::NoModifier) << true;
    QTest::newRow("Home") << int(Qt::Key_Home) << int(Qt::NoModifier) << true;
  }
  void noResults() {
    QFETCH(int, key);
    QFETCH(int, mods);
    QFETCH(bool, handled);
    PanelFixture f;
    const QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(mods));
    QCOMPARE(keys::stripKey(*f.view, event), handled);
    f.settle();
    QVERIFY(f.acts.calls.isEmpty());
    QCOMPARE(f.view->selected.value(), QString());
  }

  // The search field's table, through real key presses on the field.
  void searchKey_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("mods");
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("focus");
    QTest::newRow("Enter pastes") << int(Qt::Key_Return) << int(Qt::NoModifier) << "paste 1 0"
                                  << "search";
    QTest::newRow("Shift+Enter pastes plain") << int(Qt::Key_Return) << int(Qt::ShiftModifier) << "paste 1 1"
                                              << "search";
    QTest::newRow("Ctrl+Enter copies") << int(Qt::Key_Return) << int(Qt::ControlModifier) << "copy 1 0"
                                       << "search";
    QTest::newRow("Down to the list") << int(Qt::Key_Down) << int(Qt::NoModifier) << ""
                                      << "strip";
    QTest::newRow("Tab to the list") << int(Qt::Key_Tab) << int(Qt::NoModifier) << ""
                                     << "strip";
    QTest::newRow("Shift+Tab back along the focus chain")
        << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << ""
        << "strip";
    QTest::newRow("Up edits") << int(Qt::Key_Up) << int(Qt::NoModifier) << ""
                              << "search";
  }
  void searchKey() {
    QFETCH(int, key);
    QFETCH(int, mods);
    QFETCH(QString, call);
    QFETCH(QString, focus);
    PanelFixture f;
    const QStringList ids = f.addTexts(3);
    f.view->selected = ids[1];
    f.view->focusSearch();
    QTest::keyClick(f.view->search, Qt::Key(key), Qt::KeyboardModifiers(mods));
    f.settle();
    if (!call.isEmpty()) {
      const QStringList parts = call.split(u' ');
      call = QStringLiteral("%1 %2 %3").arg(parts[0], ids[parts[1].toInt()], parts[2]);
    }
    QCOMPARE(describe(f.acts), call);
    QCOMPARE(focusName(f), focus);
    QCOMPARE(f.view->selected.value(), ids[1]);  // Down keeps the selection
  }

  // With the settings page open the results are out of sight: the search field's Enter
  // keys and Ctrl+1…9 act on nothing, while Ctrl+"," still closes the page.
  void settingsOpenPastesNothing_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("mods");
    QTest::addColumn<bool>("stillOpen");
    QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier) << true;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true;
    QTest::newRow("Shift+Enter") << int(Qt::Key_Return) << int(Qt::ShiftModifier) << true;
    QTest::newRow("Ctrl+Enter") << int(Qt::Key_Return) << int(Qt::ControlModifier) << true;
    QTest::newRow("Ctrl+1") << int(Qt::Key_1) << int(Qt::ControlModifier) << true;
    QTest::newRow("Ctrl+2 within the results") << int(Qt::Key_2) << int(Qt::ControlModifier) << true;
    QTest::newRow("Ctrl+, closes") << int(Qt::Key_Comma) << int(Qt::ControlModifier) << false;
  }
  void settingsOpenPastesNothing() {
    QFETCH(int, key);
    QFETCH(int, mods);
    QFETCH(bool, stillOpen);
    PanelFixture f;
    f.addTexts(3);
    f.view->settingsOpen = true;
    f.settle();
    f.view->focusSearch();
    QTest::keyClick(f.view->search, Qt::Key(key), Qt::KeyboardModifiers(mods));
    f.settle();
    QCOMPARE(describe(f.acts), QString());
    QCOMPARE(f.view->settingsOpen.value(), stillOpen);
  }

  // While a composition is under way the field gets Enter itself.
  void composingKeepsEnter() {
    PanelFixture f;
    f.addTexts(2);
    f.view->focusSearch();
    QInputMethodEvent preedit(QStringLiteral("ni"), {});
    QCoreApplication::sendEvent(f.view->search, &preedit);
    QTest::keyClick(f.view->search, Qt::Key_Return);
    QVERIFY(f.acts.calls.isEmpty());
  }

  // Escape by where the focus is: a search with text empties; otherwise the settings page
  // closes when open, else the panel hides giving the focus back.
  void escape_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("settings");
    QTest::addColumn<QString>("result");  // "emptied", "hidden", "settings closed"
    QTest::newRow("search with text") << "search"
                                      << "abc" << false << "emptied";
    QTest::newRow("empty search") << "search"
                                  << "" << false << "hidden";
    QTest::newRow("list, empty search") << "strip"
                                        << "" << false << "hidden";
    QTest::newRow("list, search of one space") << "strip"
                                               << " " << false << "emptied";
    QTest::newRow("list, search with text") << "strip"
                                            << "item" << false << "emptied";
    QTest::newRow("empty search, settings open") << "search"
                                                 << "" << true << "settings closed";
    QTest::newRow("settings page control") << "prefs"
                                           << "" << true << "settings closed";
  }
  void escape() {
    QFETCH(QString, where);
    QFETCH(QString, query);
    QFETCH(bool, settings);
    QFETCH(QString, result);
    PanelFixture f;
    f.addTexts(60);
    f.view->query = query;
    f.view->settingsOpen = settings;
    f.mainBar()->setValue(300);
    QWidget* target = where == u"search"  ? static_cast<QWidget*>(f.view->search)
                      : where == u"strip" ? static_cast<QWidget*>(f.view->strip)
                                          : static_cast<QWidget*>(f.view->prefsPage->doneButton());
    target->setFocus();
    QTest::keyClick(target, Qt::Key_Escape);
    f.settle();
    if (result == u"emptied") {
      QCOMPARE(f.view->query.value(), QString());
      QVERIFY(f.acts.calls.isEmpty());
      QCOMPARE(f.mainBar()->value(), 0);
      QCOMPARE(f.view->selected.value(), f.shownIds().front());
      QCOMPARE(QApplication::focusWidget(), target);
    } else if (result == u"hidden") {
      QCOMPARE(describe(f.acts), QStringLiteral("hide  1"));
    } else {
      QVERIFY(f.acts.calls.isEmpty());
      QCOMPARE(f.view->settingsOpen.value(), false);
      QCOMPARE(focusName(f), QStringLiteral("strip"));
    }
  }

  // Ctrl+1…Ctrl+9 paste the result at that place when there is one; Ctrl+"," toggles the
  // settings page, from the list and from the search field.
  void windowShortcuts() {
    PanelFixture f;
    const QStringList ids = f.addTexts(3);
    f.view->focusStrip();
    QTest::keyClick(f.view->strip, Qt::Key_5, Qt::ControlModifier);
    QVERIFY(f.acts.calls.isEmpty());
    QTest::keyClick(f.view->strip, Qt::Key_3, Qt::ControlModifier);
    QCOMPARE(describe(f.acts), QStringLiteral("paste %1 0").arg(ids[2]));
    f.acts.calls.clear();
    f.view->focusSearch();
    QTest::keyClick(f.view->search, Qt::Key_1, Qt::ControlModifier);
    QCOMPARE(describe(f.acts), QStringLiteral("paste %1 0").arg(ids[0]));
    QTest::keyClick(f.view->search, Qt::Key_Comma, Qt::ControlModifier);
    QCOMPARE(f.view->settingsOpen.value(), true);
    QTest::keyClick(f.view->search, Qt::Key_Comma, Qt::ControlModifier);
    QCOMPARE(f.view->settingsOpen.value(), false);
  }

  // Typing on the list appends to the search and moves the focus there; a space types
  // nothing; a composition moves the focus before it is committed.
  void typing() {
    PanelFixture f;
    f.addTexts(3);
    f.view->search->setText(QStringLiteral("it"));
    f.view->focusStrip();
    QTest::keyClick(f.view->strip, Qt::Key_Space);
    QCOMPARE(f.view->query.value(), QStringLiteral("it"));
    QCOMPARE(focusName(f), QStringLiteral("strip"));
    QTest::keyClicks(f.view->strip, QStringLiteral("e"));
    QCOMPARE(f.view->query.value(), QStringLiteral("ite"));
    QCOMPARE(focusName(f), QStringLiteral("search"));
    QTest::keyClicks(f.view->search, QStringLiteral("m"));
    QCOMPARE(f.view->query.value(), QStringLiteral("item"));

    f.view->focusStrip();
    QInputMethodEvent preedit(QStringLiteral("に"), {});
    QCoreApplication::sendEvent(f.view->strip, &preedit);
    QCOMPARE(focusName(f), QStringLiteral("search"));
    QCOMPARE(f.view->query.value(), QStringLiteral("item"));  // not committed yet
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("日本"));
    QCoreApplication::sendEvent(f.view->search, &commit);
    QCOMPARE(f.view->query.value(), QStringLiteral("item日本"));

    f.view->focusStrip();
    QInputMethodEvent committed;
    committed.setCommitString(QStringLiteral("語"));
    QCoreApplication::sendEvent(f.view->strip, &committed);
    QCOMPARE(f.view->query.value(), QStringLiteral("item日本語"));
    QCOMPARE(focusName(f), QStringLiteral("search"));

    QCOMPARE(f.view->strip->inputMethodQuery(Qt::ImCursorRectangle).toRect(), QRect(20, 0, 1, 20));
    QCOMPARE(f.view->strip->inputMethodQuery(Qt::ImSurroundingText).toString(), QString());
    QVERIFY(f.view->strip->testAttribute(Qt::WA_InputMethodEnabled));
  }

  // Up on the first card reaches the search with the caret at the end; Down comes back
  // with the selection kept.
  void upAndBack() {
    PanelFixture f;
    const QStringList ids = f.addTexts(3);
    f.view->search->setText(QStringLiteral("item"));
    f.view->selected = f.view->results.value().front()->ID;
    f.view->focusStrip();
    QTest::keyClick(f.view->strip, Qt::Key_Up);
    QCOMPARE(focusName(f), QStringLiteral("search"));
    QCOMPARE(f.view->search->cursorPosition(), 4);
    QTest::keyClick(f.view->search, Qt::Key_Down);
    QCOMPARE(focusName(f), QStringLiteral("strip"));
    QCOMPARE(f.view->selected.value(), ids[0]);
  }

  // With the settings page in place of the list, Tab and Down from the search field lead
  // into the page, and Tab goes round the whole panel: every control of the page once,
  // then the search field again.
  void settingsPageFromTheSearch_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Tab") << int(Qt::Key_Tab);
    QTest::newRow("Down") << int(Qt::Key_Down);
  }
  void settingsPageFromTheSearch() {
    QFETCH(int, key);
    PanelFixture f;
    f.addTexts(2);
    f.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    f.view->settingsOpen = true;
    f.settle();
    f.view->focusSearch();
    QTest::keyClick(f.view->search, Qt::Key(key));
    QWidget* first = QApplication::focusWidget();
    QVERIFY(first && f.view->prefsPage->isAncestorOf(first));
    QCOMPARE(first->accessibleName(), QStringLiteral("Screen edge where the history shows"));

    QList<QWidget*> visited;
    QWidget* w = first;
    while (w && w != f.view->search && visited.size() < 40) {
      QVERIFY2(f.view->prefsPage->isAncestorOf(w), qPrintable(w->metaObject()->className()));
      QVERIFY2(!visited.contains(w), qPrintable(w->accessibleName()));
      visited << w;
      QTest::keyClick(w, Qt::Key_Tab);
      w = QApplication::focusWidget();
    }
    QCOMPARE(w, f.view->search.data());
    // Every control the page lets the keyboard reach, each once: 5 lists, the recorder,
    // 2 switches, 3 footer buttons (nothing excluded; the updates switch is disabled
    // without an update service).
    QSet<QWidget*> controls;
    for (QWidget* c : f.view->prefsPage->findChildren<QWidget*>())
      if (c->isVisibleTo(f.window.get()) && c->isEnabled() && (c->focusPolicy() & Qt::TabFocus))
        controls << c;
    QCOMPARE(QSet<QWidget*>(visited.begin(), visited.end()), controls);
    QCOMPARE(visited.size(), 11);
    QCOMPARE(visited.last()->metaObject()->className(), "PageButton");
  }

  // End makes the cards up to the last result and scrolls to it: over 500 results, and
  // over one more than a page, where the last is the first card past the page.
  void endMakesTheLast_data() {
    QTest::addColumn<int>("count");
    QTest::newRow("500") << 500;
    QTest::newRow("one past the page") << stripView::kPage + 1;
    QTest::newRow("exactly a page") << int(stripView::kPage);
  }
  void endMakesTheLast() {
    QFETCH(int, count);
    PanelFixture f;
    const QStringList ids = f.addTexts(count);
    f.view->focusStrip();
    QTest::keyClick(f.view->strip, Qt::Key_End);
    QCOMPARE(f.view->selected.value(), ids.back());
    QCOMPARE(f.view->cards.size(), count);
    Card* last = f.view->cards.value(ids.back());
    QTRY_VERIFY(!f.view->scroll.scrolling.value() && !last->visibleRegion().isEmpty());
    QCOMPARE(last->visibleRegion().boundingRect(), last->rect());  // whole
    QTest::keyClick(f.view->strip, Qt::Key_Home);
    QTRY_COMPARE(f.mainBar()->value(), 0);
  }

  // Strip: Left on the first card keeps it and scrolls it into view.
  void leftOnTheFirst() {
    PanelFixture f(QStringLiteral("bottom"), QSize(1400, 360));
    const QStringList ids = f.addTexts(20);
    f.mainBar()->setValue(600);
    f.view->focusStrip();
    QTest::keyClick(f.view->strip, Qt::Key_Left);
    QCOMPARE(f.view->selected.value(), ids[0]);
    QTRY_COMPARE(f.mainBar()->value(), 0);
  }

  // A card the keys bring into view keeps the list's padding from the edge it comes in at.
  void movedIntoViewKeepsThePadding_data() {
    QTest::addColumn<QString>("placement");
    QTest::newRow("strip") << "bottom";
    QTest::newRow("sidebar") << "right";
  }
  void movedIntoViewKeepsThePadding() {
    QFETCH(QString, placement);
    const bool strip = placement == u"bottom";
    PanelFixture f(placement, strip ? QSize(1000, 360) : QSize(380, 700));
    f.addTexts(20);
    f.view->focusStrip();
    for (int i = 0; i < 6; ++i) QTest::keyClick(f.view->strip, strip ? Qt::Key_Right : Qt::Key_Down);
    Card* card = f.view->cards.value(f.view->selected.value());
    QVERIFY(card);
    QTRY_VERIFY(f.mainBar()->value() > 0);  // the scroll runs on a later turn
    QTRY_VERIFY(!f.view->scroll.scrolling.value());
    const QRect shown(card->mapTo(f.view->strip->viewport(), QPoint()), card->size());
    const QRect port = f.view->strip->viewport()->rect();
    const QMarginsF pad = strip ? look::stripStyle.padding : look::stripSidebarStyle.padding;
    if (strip)
      QCOMPARE(port.right() + 1 - (shown.right() + 1), int(pad.right()));
    else
      QCOMPARE(port.bottom() + 1 - (shown.bottom() + 1), int(pad.bottom()));
  }

  // Deleting the only card leaves no selection once the store has removed it.
  void deleteTheOnly() {
    PanelFixture f;
    const QStringList ids = f.addTexts(1);
    f.view->focusStrip();
    QTest::keyClick(f.view->strip, Qt::Key_Delete);
    f.settle();
    QCOMPARE(f.store->Len(), 0);
    QCOMPARE(f.view->selected.value(), QString());
  }

  // A vertical wheel turn scrolls the strip sideways at once, clamped at its ends; the
  // sidebar and sideways turns are left to the list's own scrolling.
  void wheel_data() {
    QTest::addColumn<QString>("placement");
    QTest::addColumn<int>("start");
    QTest::addColumn<QPoint>("angle");
    QTest::addColumn<bool>("handled");
    QTest::addColumn<int>("offset");
    QTest::newRow("strip, down") << "bottom" << 0 << QPoint(0, -120) << true << 100;
    QTest::newRow("strip, up") << "bottom" << 300 << QPoint(0, 120) << true << 200;
    QTest::newRow("strip, up at the start") << "bottom" << 0 << QPoint(0, 120) << true << 0;
    QTest::newRow("strip, past the end") << "bottom" << -1 << QPoint(0, -1200) << true << -1;
    QTest::newRow("strip, sideways turn") << "bottom" << 0 << QPoint(-120, -60) << false << 0;
    QTest::newRow("strip, equal turn") << "bottom" << 0 << QPoint(-60, -60) << false << 0;
    QTest::newRow("sidebar") << "right" << 0 << QPoint(0, -120) << false << 0;
  }
  void wheel() {
    QFETCH(QString, placement);
    QFETCH(int, start);
    QFETCH(QPoint, angle);
    QFETCH(bool, handled);
    QFETCH(int, offset);
    PanelFixture f(placement, placement == u"bottom" ? QSize(1400, 360) : QSize(380, 780));
    f.addTexts(20);
    QScrollBar* bar = f.view->strip->horizontalScrollBar();
    const int max = bar->maximum();
    bar->setValue(start < 0 ? max : start);
    const QPointF delta = QPointF(angle) * 100.0 / 120.0;
    QCOMPARE(keys::wheel(*f.view, -delta.x(), -delta.y()), handled);
    if (handled) {
      QCOMPARE(bar->value(), offset < 0 ? max : offset);
      QCOMPARE(f.view->strip->verticalScrollBar()->value(), 0);
    }
    // The same turn delivered as a real wheel event.
    bar->setValue(start < 0 ? max : start);
    QWheelEvent event(QPointF(50, 50), f.view->strip->mapToGlobal(QPointF(50, 50)), QPoint(), angle,
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(f.view->strip->viewport(), &event);
    if (handled) QCOMPARE(bar->value(), offset < 0 ? max : offset);
  }

  // Key and modifier names on key caps and hints come from the interface's catalogue, so a
  // Spanish hint never mixes "Intro" with "Shift"; letters, digits and other names stay.
  void keyLabels_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("textForm");
    QTest::addColumn<QString>("shown");
    QTest::newRow("en") << "en" << "Ctrl+Shift+Enter" << "Ctrl+Shift+Enter";
    QTest::newRow("es modifiers and Enter") << "es" << "Ctrl+Shift+Enter" << "Ctrl+Mayús+Intro";
    QTest::newRow("es Space") << "es" << "Ctrl+Alt+Space" << "Ctrl+Alt+Espacio";
    QTest::newRow("es Delete, Backspace") << "es" << "Super+Delete+Backspace" << "Super+Supr+Retroceso";
    QTest::newRow("es letters and F keys stay") << "es" << "Alt+F4+V" << "Alt+F4+V";
  }
  void keyLabels() {
    QFETCH(QString, language);
    QFETCH(QString, textForm);
    locales::catalog().setLanguage(language);
    QTEST(keys::shortcutLabel(textForm), "shown");
    locales::catalog().setLanguage(QStringLiteral("en"));
  }
  void spanishHintsAndKeyCaps() {
    PanelFixture f(QStringLiteral("bottom"), QSize(1400, 360));
    f.addTexts(2);
    locales::catalog().setLanguage(QStringLiteral("es"));
    QStringList caps;
    for (const auto& [cap, label] : f.window->findChild<TopBar*>()->hints()) caps << cap;
    QCOMPARE(caps, (QStringList{"Intro", "Mayús+Intro", "Ctrl+C", "Supr"}));
    QCOMPARE(f.view->cards.value(f.shownIds().front())->keyCap(), QStringLiteral("Ctrl+1"));
    locales::catalog().setLanguage(QStringLiteral("en"));
  }
};

QTEST_MAIN(TestKeys)
#include "test_keys.moc"
