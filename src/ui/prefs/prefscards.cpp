/*
 * Fills the settings page's cards, one function to a card, through the page builder. A control
 * writes its bound property first and then calls the state's handler, so the handler sees the new
 * value. Texts and conditions are passed as functions, not results: that is what lets them follow
 * the language and the state later. Those that read the state hold it by reference, so it must
 * outlive the watches and widgets made here.
 */
#include "ui/prefs/prefscards.h"

#include "core/settings.h"
#include "locales/catalog_gen.h"
#include "locales/locales.h"
#include "ui/prefs/cardsarea.h"
#include "ui/prefs/excludedlist.h"
#include "ui/prefs/pagebuilder.h"
#include "ui/prefs/pagebuttons.h"
#include "ui/prefs/prefshost.h"
#include "ui/prefs/prefsstate.h"
#include "ui/prefs/selectlist.h"
#include "ui/prefs/shortcutrecorder.h"
#include "ui/prefs/switchbutton.h"

#include <QBoxLayout>
#include <QLabel>

using namespace locales;

// The placement pointer is dereferenced while the card is built, so the panel must have provided
// it by then; dark, in the shortcut card, may be null.
void positionCard(PageBuilder& b) {
  prefsState& s = b.state;
  PrefsCard* card = b.card(&PrefsPlacement);
  // The list writes the panel's own value, so both layouts follow at once.
  b.select(card, {QStringLiteral("right"), QStringLiteral("left"), QStringLiteral("bottom")}, &placementName,
           *s.panel.placement, &PrefsPlacementLabel, [&s] { s.placementChanged(); });
  b.note(card, &PrefsPlacementNote);
}

void languageCard(PageBuilder& b) {
  prefsState& s = b.state;
  PrefsCard* card = b.card(&PrefsLanguage);
  b.select(card, {QStringLiteral("en"), QStringLiteral("es"), QStringLiteral("system")}, &languageName,
           s.language, &PrefsLanguageLabel, [&s] { s.languageChanged(); });
}

ShortcutRecorder* shortcutCard(PageBuilder& b) {
  prefsState& s = b.state;
  PrefsCard* card = b.card(&PrefsShortcut);
  auto* recorder = new ShortcutRecorder(card);
  PageBuilder::layoutOf(card)->addWidget(recorder);
  b.accessibleName(recorder, &PrefsShortcutLabel);
  // The pointer is copied into a local so that the watch captures it by value; null means the
  // light colours.
  QProperty<bool>* dark = s.panel.dark;
  b.watches.bind<bool>([dark] { return dark && dark->value(); },
                       [recorder](bool d) { recorder->setColors(look::controlColors(d)); });
  // Each write to the state's shortcut reaches the recorder here, including the one made by its
  // own edited signal below.
  b.watches.bind<Shortcut>([&s] { return s.shortcut.value(); },
                           [recorder](const Shortcut& v) { recorder->setValue(v); });
  // Its key caps are named in the interface's language.
  b.watches.bind<QString>([] { return activeLanguage(); },
                          [recorder](const QString&) {
                            // Names in another language can differ in width, so the layout asks
                            // for the size again besides the repaint.
                            recorder->updateGeometry();
                            recorder->update();
                          });
  // The combination is written before the end of the recording is reported.
  QObject::connect(recorder, &ShortcutRecorder::edited, recorder,
                   [&s](const Shortcut& v) { s.shortcut = v; });
  QObject::connect(recorder, &ShortcutRecorder::recordingChanged, recorder,
                   [&s](bool started) { s.recording(started); });

  // The state's own note comes first, then the text naming a command, and the standard note only
  // when both are empty.
  b.note(card, [&s] {
    const QString note = s.shortcutNote;
    if (!note.isEmpty()) return note;
    const QString command = s.shortcutCommand;
    return command.isEmpty() ? PrefsShortcutNote() : PrefsShortcutDesktop(command);
  });
  // Taken without a check, so kDefaultShortcut must be parseable. It is parsed once and captured
  // by value for the comparison below.
  const Shortcut standard = parseShortcut(kDefaultShortcut).value();
  LinkButton* restore = b.link(
      card, PageBuilder::layoutOf(card),
      [] { return PrefsShortcutRestore(shortcutDisplay(kDefaultShortcut)); }, [&s] { s.restoreShortcut(); });
  b.accessibleName(restore, &PrefsShortcutRestoreLabel);
  // Using the link can make it hide under the focus, so the recorder is named as heir.
  b.visibleWhile(
      restore, [&s, standard] { return s.shortcut.value() != standard; }, recorder);
  return recorder;
}

void pasteCard(PageBuilder& b) {
  prefsState& s = b.state;
  PrefsCard* card = b.card();
  b.headerSwitch(card, &PrefsPaste, s.pasteDirect, &PrefsPasteLabel, [&s] { s.pasteChanged(); });
  b.note(card, [&s] {
    // Tested first, so the unavailable text wins even when pasteCopiesOnly is set.
    if (!s.pasteAllowed) return PrefsPasteUnavailable();
    return s.pasteCopiesOnly ? PrefsPasteCopyOnly() : PrefsPasteNote();
  });
}

void notifyCard(PageBuilder& b) {
  prefsState& s = b.state;
  PrefsCard* card = b.card();
  SwitchButton* sw = b.headerSwitch(
      card, &PrefsNotify, s.notify, &PrefsNotifyLabel, [&s] { s.notifyChanged(); },
      [&s] { return s.notifyOK.value(); });
  // Busy, not disabled, while the test is on its way: the focus stays on the switch.
  b.busyWhile(sw, [&s] { return s.notifyBusy.value(); });
  // The first match wins: with notifications supported, a test running and an earlier denial, the
  // note says waiting, and the denial shows only once the test has ended.
  b.note(card, [&s] {
    if (!s.notifyOK) return PrefsNotifyUnsupported();
    if (s.notifyBusy) return PrefsNotifyWaiting();
    if (s.notifyDenied) return PrefsNotifyDenied();
    return PrefsNotifyNote();
  });
  // Filled in by row(), which has to come first because the links need this widget as their
  // parent.
  QWidget* links = nullptr;
  QBoxLayout* row = b.row(card, &links);
  b.link(links, row, &PrefsNotifyTest, [&s] { s.tryNotify(); });
  LinkButton* open = b.link(links, row, &PrefsNotifyOpenSettings, [&s] { s.a->openNotificationSettings(); });
  row->addStretch(1);
  // Starting a test from the link hides the whole row, so the focus moves to the switch, which can
  // take it because it is busy then and not disabled.
  b.visibleWhile(
      links, [&s] { return s.notifyOK && !s.notifyBusy; }, sw);
  b.visibleWhile(open, [&s] { return s.notifyDenied.value() && s.a->hasNotificationSettings(); });
}

void loginCard(PageBuilder& b) {
  prefsState& s = b.state;
  PrefsCard* card = b.card();
  b.headerSwitch(card, &PrefsLogin, s.openAtLogin, &PrefsLogin, [&s] { s.openAtLoginChanged(); });
  // A note from the state replaces the standard one for as long as it is not empty.
  b.note(card, [&s] {
    const QString note = s.loginNote;
    return note.isEmpty() ? PrefsLoginNote() : note;
  });
}

void keepCard(PageBuilder& b) {
  prefsState& s = b.state;
  PrefsCard* card = b.card(&PrefsKeep);
  b.select(card,
           {QStringLiteral("100"), QStringLiteral("250"), QStringLiteral("500"), QStringLiteral("1000"),
            QStringLiteral("2500")},
           &keepName, s.maxItems, &PrefsKeepLabel, [&s] { s.maxItemsChanged(); });
  b.note(card, &PrefsKeepNote);
}

namespace {

void forgetPart(PageBuilder& b, PrefsCard* card) {
  prefsState& s = b.state;
  // A second title in the expiry card: a card of its own would not fit the strip's row.
  auto* title = new QLabel(card);
  b.styled(title, true);
  PageBuilder::layoutOf(card)->addWidget(title);
  // Bound by hand, since this title is a plain label outside card() and would otherwise keep the
  // language it was made in.
  b.watches.bind<QString>(&PrefsForget, [title](const QString& text) { title->setText(text); });
  QStringList minutes;
  // The bound property holds a string, so the numbers are offered as strings and forgetName makes
  // their labels.
  for (const qint64 m : kForgetMinutes) minutes << QString::number(m);
  // Its note would make the card too tall for the strip: the list's description says it.
  SelectList* list =
      b.select(card, minutes, &forgetName, s.forgetMinutes, &PrefsForgetLabel, [&s] { s.forgetChanged(); });
  b.watches.bind<QString>(&PrefsForgetNote, [list](const QString& text) { list->setAccessibleDescription(text); });
}

}  // namespace

void expireCard(PageBuilder& b) {
  prefsState& s = b.state;
  PrefsCard* card = b.card(&PrefsExpire);
  QStringList days;
  for (const qint64 d : kExpiryDays) days << QString::number(d);
  b.select(card, days, &expireName, s.expireDays, &PrefsExpireLabel, [&s] { s.expireChanged(); });
  b.note(card, &PrefsExpireNote);
  // Called last so that the second title and its list come below the expiry note.
  forgetPart(b, card);
}


void excludedCard(PageBuilder& b) {
  prefsState& s = b.state;
  PrefsCard* card = b.card(&PrefsExcluded);
  b.note(card, [&s] { return s.excluded.value().isEmpty() ? PrefsExcludedNone() : PrefsExcludedNote(); });
  auto* list = new ExcludedList(b, card);
  PageBuilder::layoutOf(card)->addWidget(list);
  // The opposite of the note's test above: with no exclusions the note says so and the list takes
  // no room.
  b.visibleWhile(list, [&s] { return !s.excluded.value().isEmpty(); });
}
