// The settings page as a user meets it: its two layouts and the switch between them, the
// conditions of its notes and links, the clear button, the language list, and every
// control reachable by keyboard under its catalogue name. Offscreen, over a real
// settings file and history.

#include "locales/catalog_gen.h"
#include "prefs/pagefixture.h"
#include "prefs/prefsfixture.h"
#include "support/shown.h"
#include "support/textitem.h"
#include "ui/kit/look.h"
#include "ui/prefs/cardsarea.h"
#include "ui/prefs/pagebuttons.h"
#include "ui/prefs/prefspage.h"
#include "ui/prefs/selectlist.h"
#include "ui/prefs/shortcutrecorder.h"
#include "ui/prefs/switchbutton.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QWheelEvent>

using namespace Qt::StringLiterals;

class TestPrefsPage : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() {
    QVERIFY(!locales::init());
    locales::catalog().setLanguage(u"en"_s);
    QCoreApplication::setApplicationVersion(u"0.3.1"_s);
  }
  // A test that fails half-way leaves no other language to the next.
  void cleanup() { locales::catalog().setLanguage(u"en"_s); }

  // Strip: the cards side by side sharing the width, the version in the footer. Sidebar:
  // stacked at full width, no version. The Position list switches while the page is open.
  void layouts_data() {
    QTest::addColumn<QString>("placement");
    QTest::addColumn<int>("choose");  // -1: leave it; else the list's option to take
    QTest::addColumn<bool>("strip");
    QTest::newRow("sidebar") << u"right"_s << -1 << false;
    QTest::newRow("strip") << u"bottom"_s << -1 << true;
    QTest::newRow("to the strip") << u"left"_s << 2 << true;
    QTest::newRow("to the sidebar") << u"bottom"_s << 0 << false;
  }
  void layouts() {
    QFETCH(QString, placement);
    QFETCH(int, choose);
    QFETCH(bool, strip);
    PrefsFixture f(u"{\"placement\":\"%1\"}"_s.arg(placement).toUtf8());
    f.host.updates = true;
    Page p(f, strip == (choose < 0) ? QSize(1900, 360) : QSize(380, 900));
    if (choose >= 0) {
      auto* list = p.named<SelectList>(u"Screen edge where the history shows"_s);
      QVERIFY(list);
      list->setFocus();
      QTest::keyClick(list, choose == 0 ? Qt::Key_Home : Qt::Key_End);
      QCOMPARE(f.host.calls.last(), u"placement "_s + (choose == 0 ? u"right"_s : u"bottom"_s));
      p.window.resize(strip ? QSize(1900, 360) : QSize(380, 900));
    }
    Page::settle();

    const QList<PrefsCard*> cards = p.cards();
    QCOMPARE(cards.size(), 10);
    const int width = cards[0]->width();
    for (PrefsCard* card : cards) {
      QVERIFY(qAbs(card->width() - width) <= 1);
      if (strip)  // two rows of five at this width
        QVERIFY(card->y() == cards[0]->y() || card->y() == cards[5]->y());
      else
        QCOMPARE(card->x(), cards[0]->x());
    }
    if (strip) {
      QVERIFY(cards[1]->x() > cards[0]->x() + width);
      QCOMPARE(cards[5]->x(), cards[0]->x());
      QVERIFY(cards[5]->y() >= cards[0]->y() + cards[0]->height());
    } else {
      QVERIFY(cards[1]->y() > cards[0]->y() + cards[0]->height());
      QCOMPARE(width, p.page->cardsArea()->width() - 32);
    }
    QCOMPARE(p.page->versionText()->isVisibleTo(&p.window), strip);
    QAccessibleInterface* group = QAccessible::queryAccessibleInterface(cards[0]);
    QCOMPARE(group->role(), QAccessible::Grouping);
    QCOMPARE(group->text(QAccessible::Name), u"Position"_s);
    QCOMPARE(p.page->versionText()->text(), u"Vellumbox 0.3.1"_s);
  }

  // The strip on common screen widths, in both languages, at the height the panel gives
  // the page: every card in sight, none behind a scroll, each title on at most two lines.
  void stripFitsTheScreen_data() {
    QTest::addColumn<int>("screen");
    QTest::addColumn<QString>("language");
    for (const int w : {1280, 1366, 1920})
      for (const char* lang : {"en", "es"})
        QTest::addRow("%d %s", w, lang) << w << QString::fromLatin1(lang);
  }
  void stripFitsTheScreen() {
    QFETCH(int, screen);
    QFETCH(QString, language);
    PrefsFixture f(R"({"placement":"bottom","excludedApps":[{"name":"Terminal","id":"t"}]})");
    f.host.updates = true;
    f.state->updatesEnabled = true;
    locales::catalog().setLanguage(language);
    const int width = screen - 20;  // the panel's margins
    Page p(f, QSize(width, 360));
    const int needed = p.page->neededHeight(width);
    QVERIFY(needed >= 200);
    p.window.resize(width, needed);
    Page::settle();
    QScrollArea* scroll = p.page->scrollArea();
    QCOMPARE(scroll->horizontalScrollBar()->maximum(), 0);
    QCOMPARE(scroll->verticalScrollBar()->maximum(), 0);
    const QRect port = scroll->viewport()->rect();
    const QList<PrefsCard*> cards = p.cards();
    QCOMPARE(cards.size(), 10);
    for (PrefsCard* card : cards) {
      const QRect r(card->mapTo(scroll->viewport(), QPoint()), card->size());
      QVERIFY2(port.contains(r), qPrintable(card->accessibleName()));
      QLabel* title = nullptr;
      for (QLabel* label : card->findChildren<QLabel*>())
        if (label->text() == card->accessibleName()) title = label;
      QVERIFY2(title, qPrintable(card->accessibleName()));
      const QFontMetricsF fm(title->font());
      const int lines = qRound(title->contentsRect().height() / fm.lineSpacing());
      QVERIFY2(lines <= 2, qPrintable(u"%1: %2 lines"_s.arg(title->text()).arg(lines)));
    }
    // The panel asks for no more than a 720-high screen's work area can give.
    QVERIFY2(int(look::topBarStyle.height) + needed <= 700 - 20, qPrintable(QString::number(needed)));
  }

  // A strip too narrow for every card keeps each as wide as its content needs, every
  // word of every text and every link whole, and scrolls sideways, with the wheel too.
  void narrowStripScrollsSideways() {
    PrefsFixture f(R"({"placement":"bottom","language":"es"})");
    f.host.updates = true;
    locales::catalog().setLanguage(u"es"_s);
    Page p(f, QSize(600, 360));
    for (PrefsCard* card : p.cards()) {
      QVERIFY(card->width() >= int(look::prefsCardMinWidth));
      for (QLabel* label : card->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(&p.window)) continue;
        const QFontMetricsF fm(label->font());
        qreal longest = 0;
        for (const QString& word : label->text().split(u' '))
          longest = std::max(longest, fm.horizontalAdvance(word));
        QVERIFY2(label->contentsRect().width() >= longest, qPrintable(label->text()));
      }
      for (LinkButton* link : card->findChildren<LinkButton*>())
        if (link->isVisibleTo(&p.window))
          QVERIFY2(link->width() >= link->sizeHint().width(), qPrintable(link->text()));
    }
    locales::catalog().setLanguage(u"en"_s);
    QScrollBar* across = p.page->scrollArea()->horizontalScrollBar();
    QVERIFY(across->maximum() > 0);
    QWidget* viewport = p.page->scrollArea()->viewport();
    QWheelEvent wheel(QPointF(100, 100), viewport->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
    QVERIFY(across->value() > 0);
  }

  void recorderTakesTheFocusAndRestoring() {
    PrefsFixture f;
    Page p(f);
    QCOMPARE(QApplication::focusWidget(), p.page->recorder());
    auto restore = [&p] { return p.named<LinkButton>(u"Restore the default shortcut"_s); };
    QVERIFY(!restore()->isVisibleTo(&p.window));

    QTest::keyClick(p.page->recorder(), Qt::Key_Space);
    QVERIFY(f.host.registered.isEmpty());
    QTest::keyClick(p.page->recorder(), Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(f.host.registered, u"Ctrl+Shift+k"_s);
    QCOMPARE(f.settings->Get().Shortcut, u"Ctrl+Shift+k"_s);
    QVERIFY(restore()->isVisibleTo(&p.window));
    QCOMPARE(restore()->text(), u"Restore Ctrl+Alt+V"_s);

    QTest::mouseClick(restore(), Qt::LeftButton);
    QCOMPARE(f.host.registered, u"Ctrl+Alt+V"_s);
    QCOMPARE(p.page->recorder()->value().normalForm(), u"Ctrl+Alt+V"_s);
    QVERIFY(!restore()->isVisibleTo(&p.window));
  }

  void excludedApps_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("none") << QByteArray("{}") << QStringList();
    QTest::newRow("name, id, path")
        << QByteArray(
               R"({"excludedApps":[{"name":"Terminal","id":"term"},{"id":"org.vault"},{"path":"/opt/pw"}]})")
        << QStringList{u"Terminal"_s, u"org.vault"_s, u"/opt/pw"_s};
    // Another program's name, shown as the characters it is (its tooltip included).
    QTest::newRow("markup in a name")
        << QByteArray(R"({"excludedApps":[{"name":"<b>Bold</b> &amp; <i>x</i>","id":"b"}]})")
        << QStringList{u"<b>Bold</b> &amp; <i>x</i>"_s};
  }
  void excludedApps() {
    QFETCH(QByteArray, file);
    QFETCH(QStringList, names);
    PrefsFixture f(file);
    Page p(f);
    const QString none = u"No apps are excluded. Right-click a card to exclude one."_s;
    QCOMPARE(p.shows(none), names.isEmpty());
    QCOMPARE(p.shows(u"Copies from these apps aren't saved."_s), !names.isEmpty());
    // Each row is removed through its own link, until the card says there are none.
    for (const QString& name : names) {
      auto* shown = p.named<ElidedText>(name);
      QVERIFY2(shown, qPrintable(name));
      QCOMPARE(shownText(shown->toolTip()), name);
      auto* remove = p.named<LinkButton>(u"Remove %1 from excluded apps"_s.arg(name));
      QVERIFY2(remove && remove->isVisibleTo(&p.window), qPrintable(name));
      QTest::mouseClick(remove, Qt::LeftButton);
      Page::settle();
      QVERIFY(!p.named<LinkButton>(u"Remove %1 from excluded apps"_s.arg(name)));
    }
    QVERIFY(p.shows(none));
    QVERIFY(f.settings->Get().ExcludedApps.isEmpty());
  }

  void notificationCard_data() {
    QTest::addColumn<QString>("situation");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("note");
    QTest::addColumn<bool>("testLink");
    QTest::addColumn<bool>("settingsLink");
    QTest::newRow("ready") << u"ready"_s << true
                           << u"A silent notification with what you copied and the app it came from. "
                              u"Click it to open the history."_s
                           << true << false;
    QTest::newRow("unsupported") << u"unsupported"_s << false << u"This system can't show notifications."_s
                                 << false << false;
    // Busy rather than disabled, so the focus stays (see focusStaysWhereTheUserIs).
    QTest::newRow("waiting") << u"waiting"_s << true << u"Waiting for the system's permission…"_s << false
                             << false;
    QTest::newRow("denied") << u"denied"_s << true
                            << u"The system doesn't let Vellumbox show notifications. Turn them on in the "
                               u"notification settings."_s
                            << true << true;
    // Where the system has no page of notification settings, there is no link to one.
    QTest::newRow("denied, no settings page")
        << u"denied, no settings page"_s << true
        << u"The system doesn't let Vellumbox show notifications. Turn them on in the "
           u"notification settings."_s
        << true << false;
  }
  void notificationCard() {
    QFETCH(QString, situation);
    PrefsFixture f;
    QSemaphore gate;
    f.host.supported = situation != u"unsupported";
    if (situation == u"waiting") f.host.notifyGate = &gate;
    const bool denied = situation.startsWith(u"denied");
    if (denied) f.host.notifyOutcome = u"refused"_s;
    f.host.settingsPage = situation != u"denied, no settings page";
    Page p(f);
    auto* sw = p.named<SwitchButton>(u"Show a notification when something is copied"_s);
    QVERIFY(sw);
    if (situation == u"waiting" || denied) QTest::mouseClick(sw, Qt::LeftButton);
    if (denied) QTRY_VERIFY(!f.state->notifyBusy);

    QTEST(sw->isEnabled(), "enabled");
    QCOMPARE(sw->isBusy(), situation == u"waiting");
    if (situation == u"unsupported") QVERIFY(!sw->isChecked());
    QFETCH(QString, note);
    QVERIFY2(p.shows(note), qPrintable(note));
    auto* test = p.withText<LinkButton>(u"Test notifications"_s);
    auto* settings = p.withText<LinkButton>(u"Open notification settings…"_s);
    QTEST(test->isVisibleTo(&p.window), "testLink");
    QTEST(settings->isVisibleTo(&p.window), "settingsLink");
    if (denied) QVERIFY(!sw->isChecked());  // the switch went back to off
    if (situation == u"denied") {
      QTest::mouseClick(settings, Qt::LeftButton);
      QCOMPARE(f.host.calls.last(), u"notification settings"_s);
    }
    gate.release();
  }

  // What a Wayland session changes: the paste note when nothing can type, and the shortcut
  // note when the desktop must bind the key.
  void sessionNotes_data() {
    QTest::addColumn<bool>("copiesOnly");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("pasteNote");
    QTest::addColumn<QString>("shortcutNote");
    const QString paste = u"When you choose an item, it is pasted where you were. Turned off, it is only copied."_s;
    const QString shortcut = u"Click and press the new combination."_s;
    QTest::newRow("X session") << false << QString() << paste << shortcut;
    QTest::newRow("Wayland, typed, shortcut by hand")
        << false << u"/usr/bin/vellumbox"_s << paste
        << u"In this Wayland session the shortcut works only while an X11 app has the focus. To open "
           u"Vellumbox from anywhere, bind a key to the command /usr/bin/vellumbox in your desktop's "
           u"keyboard settings."_s;
    QTest::newRow("Wayland, copy only")
        << true << QString()
        << u"In this Wayland session nothing can type into Wayland apps: the item is copied, and you "
           u"press Ctrl+V."_s
        << shortcut;
  }
  void sessionNotes() {
    PrefsFixture f;
    QFETCH(bool, copiesOnly);
    QFETCH(QString, command);
    f.host.copiesOnly = copiesOnly;
    f.host.command = command;
    f.state->refresh();
    Page p(f);
    QFETCH(QString, pasteNote);
    QFETCH(QString, shortcutNote);
    QVERIFY2(p.shows(pasteNote), qPrintable(pasteNote));
    QVERIFY2(p.shows(shortcutNote), qPrintable(shortcutNote));
  }

  // Acting on a control from the keyboard leaves the focus on it: a switch whose change is
  // still under way (the test notification) or that flips back (a failed login change),
  // and a link that hides itself hands the focus to what it belongs to.
  void focusStaysWhereTheUserIs_data() {
    QTest::addColumn<QString>("control");  // accessible name
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("heir");  // accessible name of where the focus ends; "" the control
    QTest::newRow("paste") << u"Paste straight into the active app"_s << QString() << QString();
    QTest::newRow("notify, waiting") << u"Show a notification when something is copied"_s << u"gate"_s
                                     << QString();
    QTest::newRow("notify, shown") << u"Show a notification when something is copied"_s << QString()
                                   << QString();
    QTest::newRow("notify, refused") << u"Show a notification when something is copied"_s << u"refused"_s
                                     << QString();
    QTest::newRow("login") << u"Open at login"_s << QString() << QString();
    QTest::newRow("login fails") << u"Open at login"_s << u"fails"_s << QString();
    QTest::newRow("updates") << u"Check for updates automatically"_s << QString() << QString();
    QTest::newRow("test link") << u"Test notifications"_s << u"gate"_s
                               << u"Show a notification when something is copied"_s;
    QTest::newRow("restore link") << u"Restore the default shortcut"_s << u"recorded"_s
                                  << u"Shortcut to open Vellumbox"_s;
    QTest::newRow("remove link") << u"Remove Terminal from excluded apps"_s << QString()
                                 << u"Remove org.vault from excluded apps"_s;
    QTest::newRow("last remove link") << u"Remove org.vault from excluded apps"_s << QString()
                                      << u"Remove Terminal from excluded apps"_s;
  }
  void focusStaysWhereTheUserIs() {
    QFETCH(QString, control);
    QFETCH(QString, situation);
    QFETCH(QString, heir);
    PrefsFixture f(R"({"shortcut":"Ctrl+Shift+K","excludedApps":[{"name":"Terminal","id":"term"},{"id":"org.vault"}]})");
    QSemaphore gate;
    if (situation == u"gate") f.host.notifyGate = &gate;
    if (situation == u"refused") f.host.notifyOutcome = u"refused"_s;
    if (situation == u"fails") f.host.loginError = u"no autostart folder"_s;
    f.host.updates = true;
    f.state->updatesEnabled = true;
    Page p(f, QSize(380, 2000));
    QWidget* target = nullptr;
    for (QWidget* w : p.page->findChildren<QWidget*>())
      if (w->accessibleName() == control || (w->inherits("LinkButton") && static_cast<LinkButton*>(w)->text() == control))
        target = w;
    QVERIFY2(target && target->isVisibleTo(&p.window), qPrintable(control));
    target->setFocus(Qt::TabFocusReason);
    QTest::keyClick(target, Qt::Key_Space);
    Page::settle();
    QWidget* expected = target;
    if (!heir.isEmpty()) {
      expected = nullptr;
      for (QWidget* w : p.page->findChildren<QWidget*>())
        if (w->accessibleName() == heir && w->isVisibleTo(&p.window)) expected = w;
    }
    QVERIFY(expected);
    QCOMPARE(QApplication::focusWidget(), expected);
    if (situation == u"gate") {
      // A second Space while the test is on its way changes nothing.
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
      gate.release();
      QTRY_VERIFY(!f.state->notifyBusy.value());
      Page::settle();
      QCOMPARE(f.host.notificationsShown.load(), 1);
      QCOMPARE(QApplication::focusWidget(), expected);
    }
    if (situation == u"refused") QTRY_VERIFY(!f.state->notifyBusy.value());
    Page::settle();
    QCOMPARE(QApplication::focusWidget(), expected);
  }

  void updatesCard_data() {
    QTest::addColumn<bool>("service");
    QTest::addColumn<int>("enabled");  // -1: not known yet
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QString>("note");
    QTest::addColumn<bool>("switchEnabled");
    QTest::newRow("no service") << false << 1 << true << false << QString() << false;
    QTest::newRow("not known yet") << true << -1 << true << false << QString() << false;
    QTest::newRow("cannot update")
        << true << 0 << true << false
        << u"This copy can't update itself: it is a development build, or a package manager installed it."_s
        << false;
    QTest::newRow("off") << true << 1 << false << true
                         << u"Automatic checks are off. You can still check by hand."_s << true;
    QTest::newRow("never") << true << 1 << true << false
                           << u"Vellumbox checks once a day. It hasn't checked yet."_s << true;
    QTest::newRow("last checked") << true << 1 << true << true
                                  << u"Vellumbox checks once a day. Last checked 3 hours ago."_s << true;
  }
  void updatesCard() {
    QFETCH(bool, service);
    QFETCH(int, enabled);
    PrefsFixture f;
    f.host.updates = service;
    QFETCH(bool, automatic);
    f.host.updatesAuto = automatic;
    QFETCH(bool, checked);
    if (checked) f.host.updatesLast = QDateTime::currentDateTimeUtc().addSecs(-3 * 3600);
    if (enabled >= 0) f.state->updatesEnabled = enabled == 1;
    Page p(f);
    auto* sw = p.named<SwitchButton>(u"Check for updates automatically"_s);
    auto* check = p.withText<LinkButton>(u"Check for updates…"_s);
    QCOMPARE(p.cards().size(), service ? 10 : 9);
    if (!service) {
      QVERIFY(!sw && !check);
      return;
    }
    QTEST(sw->isEnabled(), "switchEnabled");
    // A switch that cannot act is drawn off, whatever the service's setting.
    QCOMPARE(sw->isChecked(), automatic && enabled == 1);
    QFETCH(QString, note);
    if (!note.isEmpty()) QVERIFY2(p.shows(note), qPrintable(note));
    // The card's note, whatever it says, is the label after its header row.
    const QList<QLabel*> labels =
        sw->parentWidget()->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels[0]->isVisibleTo(&p.window), !note.isEmpty());
    QTest::mouseClick(check, Qt::LeftButton);
    QCOMPARE(f.host.calls.last(), u"check updates"_s);
    // The service answering later changes the card without reopening the page.
    if (enabled < 0) {
      f.state->updatesEnabled = true;
      QVERIFY(sw->isEnabled());
      QVERIFY(sw->isChecked());
      QVERIFY(p.shows(u"Vellumbox checks once a day. It hasn't checked yet."_s));
    }
  }

  // The cards' surface follows the appearance while the page is open.
  void darkAppearance() {
    PrefsFixture f;
    Page p(f);
    PrefsCard* card = p.cards().front();
    const QPoint inside = card->geometry().center() - QPoint(0, card->height() / 2 - 2);
    auto surface = [&] { return p.page->cardsArea()->grab().toImage().pixelColor(inside); };
    QCOMPARE(surface(), look::cardSurface.light);
    f.panel.dark = true;
    QCOMPARE(surface(), look::cardSurface.dark);
  }

  void clearButton() {
    PrefsFixture f;
    QVERIFY(!f.store->Add(textItem(u"x"_s)));
    Page p(f);
    PageButton* clear = p.page->clearButton();
    QCOMPARE(clear->text(), u"Clear history…"_s);
    QTest::mouseClick(clear, Qt::LeftButton);
    QCOMPARE(clear->text(), u"Click again (pinned items stay)"_s);
    f.fireTimer();  // three seconds later
    QCOMPARE(clear->text(), u"Clear history…"_s);
    QCOMPARE(f.store->Len(), 1);

    // Closing and reopening the page in between disarms it.
    QTest::mouseClick(clear, Qt::LeftButton);
    f.panel.settingsOpen = false;
    f.panel.settingsOpen = true;
    Page::settle();
    clear = p.page->clearButton();
    QCOMPARE(clear->text(), u"Clear history…"_s);

    QTest::mouseClick(clear, Qt::LeftButton);
    QTest::mouseClick(clear, Qt::LeftButton);
    // The clear runs on a pool thread and returns once the emptied index is on the disk.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
    QCOMPARE(f.store->Len(), 0);
    QVERIFY(!f.panel.settingsOpen);
    Page::settle();  // the page goes once the click is over
    QVERIFY(!p.page->clearButton());
  }

  // In the sidebar the second-click label is wider than the clear button's share of the
  // footer: it stays whole, smaller if it must, and the three buttons stay apart.
  void armedClearInTheSidebar_data() {
    QTest::addColumn<QString>("language");
    QTest::newRow("en") << u"en"_s;
    QTest::newRow("es") << u"es"_s;
  }
  void armedClearInTheSidebar() {
    QFETCH(QString, language);
    PrefsFixture f;
    locales::catalog().setLanguage(language);
    Page p(f);
    PageButton* clear = p.page->clearButton();
    QTest::mouseClick(clear, Qt::LeftButton);
    Page::settle();
    QCOMPARE(clear->text(), locales::PrefsClearConfirm());
    const PageButton::Label shown = clear->label();
    QCOMPARE(shown.text, clear->text());
    QVERIFY(shown.font.pixelSize() >= int(look::controls::buttonMinFontSize));
    QVERIFY(shown.padding >= look::controls::buttonMinPadding);
    const QRect quit = p.page->quitButton()->geometry();
    const QRect done = p.page->doneButton()->geometry();
    QVERIFY(clear->geometry().right() < quit.left());
    QVERIFY(quit.right() < done.left());
    QVERIFY(done.right() < clear->parentWidget()->width());
    QCOMPARE(p.page->quitButton()->label().font.pixelSize(), p.page->quitButton()->font().pixelSize());
  }

  void footerButtons() {
    PrefsFixture f;
    Page p(f);
    QCOMPARE(p.page->quitButton()->text(), u"Quit"_s);
    QTest::mouseClick(p.page->quitButton(), Qt::LeftButton);
    QCOMPARE(f.host.calls.last(), u"quit"_s);
    QTest::mouseClick(p.page->doneButton(), Qt::LeftButton);
    QVERIFY(!f.panel.settingsOpen);
  }

  // Choosing a language changes every text of the open page at once.
  void languageList() {
    PrefsFixture f;
    Page p(f);
    auto* list = p.named<SelectList>(u"Language of Vellumbox"_s);
    QCOMPARE(list->currentText(), u"English"_s);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(f.settings->Get().Language, u"es"_s);
    QCOMPARE(locales::catalog().language(), u"es"_s);
    QVERIFY(p.shows(u"Posición"_s));
    QCOMPARE(p.page->doneButton()->text(), u"Listo"_s);
    QCOMPARE(p.named<SelectList>(u"Borde de la pantalla donde se muestra el historial"_s)->currentText(),
             u"Derecha"_s);
    QCOMPARE(list->currentText(), u"Español"_s);

    // "system" follows the system's language; here that is not Spanish.
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(f.settings->Get().Language, u"system"_s);
    QCOMPARE(list->currentText(), locales::PrefsLanguageSystem());
    QCOMPARE(p.page->doneButton()->text(), locales::PrefsDone());
    locales::catalog().setLanguage(u"en"_s);
  }

  // A select list's pop-up opens with the chosen row on the list's plate, its label where
  // the plate shows it, and every option whole, also one longer than the plate.
  void popupOverThePlate_data() {
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QSize>("size");
    // Windows that fit the test screen: a pop-up is kept on the screen.
    QTest::newRow("first option") << u"{}"_s << u"en"_s << u"Screen edge where the history shows"_s
                                  << QSize(380, 560);
    QTest::newRow("set by hand, in the middle")
        << u"{\"maxItems\":300}"_s << u"en"_s << u"Number of items kept"_s << QSize(380, 560);
    QTest::newRow("options longer than the plate") << u"{\"placement\":\"bottom\",\"language\":\"es\"}"_s
                                                   << u"es"_s << u"Idioma de Vellumbox"_s << QSize(1000, 360);
  }
  void popupOverThePlate() {
    QFETCH(QString, settings);
    QFETCH(QString, language);
    QFETCH(QString, list);
    QFETCH(QSize, size);
    PrefsFixture f(settings.toUtf8());
    f.panel.placement = f.settings->Get().Placement;
    locales::catalog().setLanguage(language);
    Page p(f, size);
    auto* select = p.named<SelectList>(list);
    QVERIFY(select);
    select->setFocus(Qt::TabFocusReason);  // in sight
    select->showPopup();
    QAbstractItemView* rows = select->view();
    QTRY_VERIFY(rows->isVisible());
    const int ring = look::controls::ringMargin;
    const QRect plate(select->mapToGlobal(QPoint(ring, ring)), select->size() - QSize(2 * ring, 2 * ring));
    const QRect chosen = rows->visualRect(rows->currentIndex());
    const QRect chosenOnScreen(rows->viewport()->mapToGlobal(chosen.topLeft()), chosen.size());
    QCOMPARE(chosenOnScreen.topLeft(), plate.topLeft());
    QCOMPARE(chosenOnScreen.height(), plate.height());
    QVERIFY(chosenOnScreen.width() >= plate.width());
    for (int i = 0; i < select->count(); ++i)
      QVERIFY2(rows->sizeHintForIndex(rows->model()->index(i, 0)).width() <= rows->viewport()->width(),
               qPrintable(select->itemText(i)));
    select->hidePopup();
  }

  void limitSetByHand() {
    PrefsFixture f(R"({"maxItems":300})");
    Page p(f);
    auto* list = p.named<SelectList>(u"Number of items kept"_s);
    QStringList labels;
    for (int i = 0; i < list->count(); ++i) labels << list->itemText(i);
    QCOMPARE(labels, (QStringList{u"100 items"_s, u"250 items"_s, u"300 items"_s, u"500 items"_s,
                                  u"1,000 items"_s, u"2,500 items"_s}));
    QCOMPARE(list->currentText(), u"300 items"_s);
  }

  // The focus never lands on a control scrolled out of sight: Tab from the footer round
  // to the first card, the way in from the panel's search field, Shift+Tab from the top
  // back to the last card's control, in a page too short for its cards.
  void focusComesIntoSight_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("fromBottom");
    QTest::newRow("Tab from Done") << u"tab"_s << true;
    QTest::newRow("from the search field") << u"first"_s << true;
    QTest::newRow("Shift+Tab from the first") << u"backtab"_s << false;
  }
  void focusComesIntoSight() {
    QFETCH(QString, how);
    QFETCH(bool, fromBottom);
    PrefsFixture f;
    f.host.updates = true;
    f.state->updatesEnabled = true;
    Page p(f, QSize(380, 420));
    QScrollBar* down = p.page->scrollArea()->verticalScrollBar();
    QVERIFY(down->maximum() > 0);
    down->setValue(fromBottom ? down->maximum() : 0);
    if (how == u"tab") {
      p.page->doneButton()->setFocus(Qt::TabFocusReason);
      QTest::keyClick(p.page->doneButton(), Qt::Key_Tab);
    } else if (how == u"first") {
      p.page->focusFirst();
    } else {
      auto* first = p.named<SelectList>(u"Screen edge where the history shows"_s);
      first->setFocus(Qt::TabFocusReason);
      QTest::keyClick(first, Qt::Key_Backtab);  // to the footer
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);  // the last card's link
    }
    QWidget* focused = QApplication::focusWidget();
    QVERIFY(focused && p.page->cardsArea()->isAncestorOf(focused));
    QWidget* viewport = p.page->scrollArea()->viewport();
    const QRect shown(focused->mapTo(viewport, QPoint()), focused->size());
    QVERIFY2(viewport->rect().contains(shown), qPrintable(focused->accessibleName()));
  }

  // Tab reaches every control, each under its catalogue name.
  void everyControlByKeyboard() {
    PrefsFixture f(R"({"shortcut":"Ctrl+Shift+k","excludedApps":[{"name":"Terminal","id":"term"}]})");
    f.host.updates = true;
    f.state->updatesEnabled = true;
    Page p(f);
    QStringList reached;
    QWidget* first = QApplication::focusWidget();
    QWidget* w = first;
    do {
      QString name = w->accessibleName();
      if (name.isEmpty())
        if (auto* button = qobject_cast<QAbstractButton*>(w)) name = button->text();
      reached << name;
      QTest::keyClick(w, Qt::Key_Tab);
      w = QApplication::focusWidget();
    } while (w && w != first && reached.size() < 40);
    const QStringList expected{u"Shortcut to open Vellumbox"_s,
                               u"Restore the default shortcut"_s,
                               u"Paste straight into the active app"_s,
                               u"Show a notification when something is copied"_s,
                               u"Test notifications"_s,
                               u"Open at login"_s,
                               u"Number of items kept"_s,
                               u"Delete items after"_s,
                               u"Forget copied passwords, keys and tokens after"_s,
                               u"Remove Terminal from excluded apps"_s,
                               u"Check for updates automatically"_s,
                               u"Check for updates…"_s,
                               u"Clear history…"_s,
                               u"Quit"_s,
                               u"Done"_s,
                               u"Screen edge where the history shows"_s,
                               u"Language of Vellumbox"_s};
    QCOMPARE(reached, expected);
  }
};

QTEST_MAIN(TestPrefsPage)
#include "test_prefspage.moc"
