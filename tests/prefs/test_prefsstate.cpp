// The settings page's state over a real settings file and history: what opening the page
// reads, what each control saves and applies, and the shortcut, login, notification and
// clearing flows with their failures.

#include "prefs/prefsfixture.h"
#include "support/logcapture.h"
#include "support/textitem.h"

#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

using namespace Qt::StringLiterals;

namespace {

// The cast widens days before the multiplication, so the product is computed in 64 bits; in a
// 32-bit int it would overflow from 24856 days on. daysAgo(10) is now minus 864000 seconds.
Timestamp daysAgo(int days) {
  return Timestamp::now().plusSeconds(-qint64(days) * 24 * 3600);
}

// The parse result is unwrapped without testing it, so callers pass only text known to parse. Rows
// that mean "no shortcut" build Shortcut{} themselves instead of passing an empty string.
Shortcut combo(const QString& text) {
  return parseShortcut(text).value();
}

}  // namespace

// Qt Test runs each private slot as a test, once per row of the slot with the same name plus
// _data. Every test builds its own PrefsFixture, so settings, store and host start fresh for each
// row. The locale catalog is the one thing they share, and a test that changes its language has to
// put English back.
class TestPrefsState : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() {
    QVERIFY(!locales::init());
    // Labels and notes are compared as literal English text, so the language is fixed here, before
    // the first test runs.
    locales::catalog().setLanguage(u"en"_s);
  }

  void refreshReadsTheSettings_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("shortcut");
    QTest::addColumn<bool>("paste");
    QTest::addColumn<QString>("maxItems");
    QTest::addColumn<QString>("expireDays");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("placement");
    QTest::addColumn<int>("excluded");

    // An empty file column stands for defaults throughout: the other rows repeat these values for
    // each key their file leaves out.
    QTest::newRow("no file") << QByteArray() << u"Ctrl+Alt+V"_s << true << u"500"_s << u"0"_s << u"en"_s
                             << u"right"_s << 0;
    QTest::newRow("every field")
        << QByteArray(
               R"({"shortcut":"Ctrl+Shift+k","maxItems":1000,"pasteDirect":false,"placement":"bottom",)"
               R"("notify":true,"language":"es","expireDays":7,"excludedApps":[{"name":"Term","id":"term"}]})")
        << u"Ctrl+Shift+K"_s << false << u"1000"_s << u"7"_s << u"es"_s << u"bottom"_s << 1;
    // A limit set by hand is shown as it is, not as the nearest option.
    QTest::newRow("limit by hand") << QByteArray(R"({"maxItems":300})") << u"Ctrl+Alt+V"_s << true << u"300"_s
                                   << u"0"_s << u"en"_s << u"right"_s << 0;
    // A language the page doesn't offer shows as "en". The bytes are compared at the end of the
    // test, so this also proves that the fallback isn't written back over "fr".
    QTest::newRow("unknown language") << QByteArray(R"({"language":"fr"})") << u"Ctrl+Alt+V"_s << true
                                      << u"500"_s << u"0"_s << u"en"_s << u"right"_s << 0;
    // "system" stays a choice of its own on the page; it is not resolved to the language it
    // currently leads to.
    QTest::newRow("system language") << QByteArray(R"({"language":"system","placement":"left"})")
                                     << u"Ctrl+Alt+V"_s << true << u"500"_s << u"0"_s << u"system"_s
                                     << u"left"_s << 0;
    // An empty shortcut is a stored choice of having none and reads as Shortcut{}. A missing key
    // is different: it gives Ctrl+Alt+V, as in the first row.
    QTest::newRow("no shortcut") << QByteArray(R"({"shortcut":""})") << QString() << true << u"500"_s
                                 << u"0"_s << u"en"_s << u"right"_s << 0;
  }
  void refreshReadsTheSettings() {
    QFETCH(QByteArray, file);
    PrefsFixture f(file);
    // The values set from here to updatesEnabled differ from what a plain opening gives, so the
    // checks after refresh() can tell what it overwrites (openAtLogin, notifyOK, clearArmed) from
    // what it must leave alone (shortcutNote, updatesEnabled).
    f.host.loginOn = true;
    f.host.supported = false;
    f.state->clearArmed = true;
    f.state->shortcutNote = u"kept"_s;
    f.state->updatesEnabled = true;

    f.state->refresh();

    QFETCH(QString, shortcut);
    // Compared as parsed shortcuts, not as text, so "Ctrl+Shift+k" in the file matches
    // "Ctrl+Shift+K" in the row.
    QCOMPARE(f.state->shortcut.value(), shortcut.isEmpty() ? Shortcut{} : combo(shortcut));
    QTEST(f.state->pasteDirect.value(), "paste");
    QVERIFY(f.state->pasteAllowed);
    QVERIFY(f.state->openAtLogin);
    QTEST(f.state->maxItems.value(), "maxItems");
    QTEST(f.state->expireDays.value(), "expireDays");
    QTEST(f.state->language.value(), "language");
    QTEST(f.panel.placement.value(), "placement");
    // QTEST needs the same type as the column, and size() is wider than the int declared for it,
    // hence the cast.
    QTEST(int(f.state->excluded.value().size()), "excluded");
    QVERIFY(!f.state->clearArmed);
    QVERIFY(!f.state->notifyOK);
    // Notes and the service's answer survive an opening.
    QCOMPARE(f.state->shortcutNote.value(), u"kept"_s);
    QCOMPARE(f.state->updatesEnabled.value(), std::optional<bool>(true));
    // Opening the page writes nothing.
    QVERIFY(f.settingsBytes() == file);
  }

  // Each control saves first, then applies: the file holds the new value by the time
  // the effect runs.
  void handlersSaveThenApply_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("value");
    // The exact text the saved file must contain. The writer puts a space after the colon and the
    // starting file has none, so even the "spanish" row, which picks the language already set,
    // passes only if the file was written again.
    QTest::addColumn<QByteArray>("line");
    // The locale that setLocale must receive. For "system" it is an empty string, which still
    // counts as one call; rows for other controls leave the column unused, because they must not
    // call setLocale at all.
    QTest::addColumn<QString>("applied");

    QTest::newRow("paste off") << u"paste"_s << u"false"_s << QByteArray(R"("pasteDirect": false,)")
                               << QString();
    QTest::newRow("limit") << u"maxItems"_s << u"2500"_s << QByteArray(R"("maxItems": 2500,)") << QString();
    QTest::newRow("expiry") << u"expireDays"_s << u"30"_s << QByteArray(R"("expireDays": 30)") << QString();
    QTest::newRow("secrets for an hour") << u"forgetMinutes"_s << u"60"_s << QByteArray(R"("forgetSecrets": 60)")
                                         << QString();
    QTest::newRow("spanish") << u"language"_s << u"es"_s << QByteArray(R"("language": "es",)") << u"es"_s;
    QTest::newRow("system") << u"language"_s << u"system"_s << QByteArray(R"("language": "system",)")
                            << QString();
    QTest::newRow("english") << u"language"_s << u"en"_s << QByteArray(R"("language": "en",)") << u"en"_s;
  }
  void handlersSaveThenApply() {
    QFETCH(QString, control);
    QFETCH(QString, value);
    QFETCH(QByteArray, line);
    PrefsFixture f(R"({"language":"es"})");
    f.state->refresh();
    QStringList locales;
    // Checking the file inside the callback is what proves the order: if languageChanged() applied
    // the locale before saving, the line wouldn't be there yet. A failed QVERIFY returns from the
    // lambda only, so the locale then also goes unrecorded.
    f.state->setLocale = [&](const QString& locale) {
      QVERIFY(f.settingsBytes().contains(line));
      locales << locale;
    };

    // Each branch acts as the control does: it writes the state's value first, then calls a
    // handler that takes no argument and reads that value.
    if (control == u"paste") {
      f.state->pasteDirect = false;
      f.state->pasteChanged();
    } else if (control == u"maxItems") {
      f.state->maxItems = value;
      f.state->maxItemsChanged();
    } else if (control == u"expireDays") {
      f.state->expireDays = value;
      f.state->expireChanged();
    } else if (control == u"forgetMinutes") {
      f.state->forgetMinutes = value;
      f.state->forgetChanged();
    } else {
      f.state->language = value;
      f.state->languageChanged();
    }

    QVERIFY2(f.settingsBytes().contains(line), f.settingsBytes().constData());
    QFETCH(QString, applied);
    if (control == u"language") {
      // Compares the whole list, so a second call with the same locale would fail too.
      QCOMPARE(locales, QStringList{applied});
    } else {
      QVERIFY(locales.isEmpty());
    }
    // The file reads back as the page shows it.
    PrefsFixture reopened(f.settingsBytes());
    // A second fixture started from the saved bytes shows that the reader accepts what the writer
    // produced, which the text match above can't show.
    reopened.state->refresh();
    if (control == u"maxItems") QCOMPARE(reopened.state->maxItems.value(), value);
    if (control == u"expireDays") QCOMPARE(reopened.state->expireDays.value(), value);
    if (control == u"forgetMinutes") QCOMPARE(reopened.state->forgetMinutes.value(), value);
    if (control == u"language") QCOMPARE(reopened.state->language.value(), value);
    if (control == u"paste") QVERIFY(!reopened.state->pasteDirect);
  }

  void positionGoesToThePanel() {
    PrefsFixture f;
    f.state->refresh();
    f.panel.placement = u"bottom"_s;  // the list writes the panel's value itself
    f.state->placementChanged();
    // The handler has no value of its own to pass on: "bottom" can only have come from
    // panel.placement. Comparing the whole call list also rules out any other host call.
    QCOMPARE(f.host.calls, QStringList{u"placement bottom"_s});
  }

  void smallerLimitOrExpiryPrunesAtOnce_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("value");
    // From 121 items, a limit of 100 drops 21. Seven days drops the 20 that are 10 days old and
    // leaves 101, while 30 days drops none. One minute drops only the 5-minute-old secret and
    // leaves 120; one hour keeps it.
    QTest::addColumn<int>("left");
    // 121 items: a secret copied 5 minutes ago (the oldest in the list), 20 items 10 days
    // old, 100 from today.
    QTest::newRow("limit 100") << u"maxItems"_s << u"100"_s << 100;
    QTest::newRow("7 days") << u"expireDays"_s << u"7"_s << 101;
    QTest::newRow("30 days") << u"expireDays"_s << u"30"_s << 121;
    QTest::newRow("secrets 1 minute") << u"forgetMinutes"_s << u"1"_s << 120;
    QTest::newRow("secrets 1 hour") << u"forgetMinutes"_s << u"60"_s << 121;
  }
  void smallerLimitOrExpiryPrunesAtOnce() {
    QFETCH(QString, control);
    QFETCH(QString, value);
    PrefsFixture f;
    // 300 seconds lies between the two tested limits, past 1 minute (60) and short of 1 hour
    // (3600), so the same item is forgotten in one row and kept in the other.
    Item secret = textItem(u"password=Tr0ub4dor&3"_s, Timestamp::now().plusSeconds(-300));
    secret.Secret = u"password"_s;
    QVERIFY(!f.store->Add(secret));
    for (int i = 0; i < 20; ++i) QVERIFY(!f.store->Add(textItem(u"old %1"_s.arg(i), daysAgo(10))));
    for (int i = 0; i < 100; ++i) QVERIFY(!f.store->Add(textItem(u"new %1"_s.arg(i), Timestamp::now())));
    // Confirms that adding pruned nothing: 1 + 20 + 100 items are all there under the default
    // limit of 500 and no expiry. Any drop seen at the end is therefore the handler's doing.
    QCOMPARE(f.store->Len(), 121);
    f.state->refresh();
    if (control == u"maxItems") {
      f.state->maxItems = value;
      f.state->maxItemsChanged();
    } else if (control == u"forgetMinutes") {
      f.state->forgetMinutes = value;
      f.state->forgetChanged();
    } else {
      f.state->expireDays = value;
      f.state->expireChanged();
    }
    QTEST(int(f.store->Len()), "left");
  }

  // A recording releases the global shortcut; its end registers either the new
  // combination (and saves it) or the saved one again.
  void recordingAShortcut_data() {
    QTest::addColumn<QString>("recorded");  // "-": cancelled, "": cleared
    QTest::addColumn<QStringList>("refused");
    // The exact host calls in order. "register " with nothing after it is the release when
    // recording starts.
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("note");

    const QString taken = u"Another app already uses Ctrl+Shift+K. Try another combination."_s;
    // The settings keep the text as recorded, with a small k, while the page shows the normal form
    // with a capital K. That is why saved and shown are separate columns.
    QTest::newRow("new") << u"Ctrl+Shift+k"_s << QStringList()
                         << QStringList{u"register "_s, u"register Ctrl+Shift+k"_s} << u"Ctrl+Shift+k"_s
                         << u"Ctrl+Shift+K"_s << QString();
    QTest::newRow("cancelled") << u"-"_s << QStringList()
                               << QStringList{u"register "_s, u"register Ctrl+Alt+V"_s} << u"Ctrl+Alt+V"_s
                               << u"Ctrl+Alt+V"_s << QString();
    // Clearing the recorder doesn't remove the shortcut: it ends like a cancelled recording, with
    // the saved combination registered and shown again.
    QTest::newRow("cleared") << u""_s << QStringList()
                             << QStringList{u"register "_s, u"register Ctrl+Alt+V"_s} << u"Ctrl+Alt+V"_s
                             << u"Ctrl+Alt+V"_s << QString();
    // The recorder writes the letter in lower case; it is still the saved shortcut.
    QTest::newRow("the saved one") << u"Ctrl+Alt+v"_s << QStringList()
                                   << QStringList{u"register "_s, u"register Ctrl+Alt+V"_s} << u"Ctrl+Alt+V"_s
                                   << u"Ctrl+Alt+V"_s << QString();
    // Three calls: the release, the refused attempt, then the saved combination again. Without the
    // last one the user would be left with no working shortcut after a failed try.
    QTest::newRow("taken") << u"Ctrl+Shift+k"_s << QStringList{u"Ctrl+Shift+K"_s}
                           << QStringList{u"register "_s, u"register Ctrl+Shift+k"_s,
                                          u"register Ctrl+Alt+V"_s}
                           << u"Ctrl+Alt+V"_s << u"Ctrl+Alt+V"_s << taken;
  }
  void recordingAShortcut() {
    QFETCH(QString, recorded);
    PrefsFixture f;
    QFETCH(QStringList, refused);
    f.host.refused = refused;
    f.state->refresh();
    const QByteArray before = f.settingsBytes();
    LogCapture log;

    f.state->recording(true);
    // Nothing may stay registered while keys are being recorded, or pressing the current
    // combination would trigger it.
    QCOMPARE(f.host.registered, QString());
    // For "-" the state's shortcut is left untouched, which is all that tells a cancelled
    // recording from a cleared one.
    if (recorded != u"-") f.state->shortcut = recorded.isEmpty() ? Shortcut{} : combo(recorded);
    f.state->recording(false);

    QTEST(f.host.calls, "calls");
    QTEST(f.settings->Get().Shortcut, "saved");
    QFETCH(QString, saved);
    QTEST(f.state->shortcut.value().normalForm(), "shown");
    QTEST(f.state->shortcutNote.value(), "note");
    // Holds in every row, refused or not: once a recording ends, the registered combination is the
    // saved one.
    QCOMPARE(f.host.registered, saved);
    const QStringList lines = log.lines();
    if (!refused.isEmpty()) {
      // The log quotes the combination as recorded, with a small k, whereas the note for the user
      // shows the normal form.
      QCOMPARE(lines, QStringList{u"vellumbox: shortcut \"Ctrl+Shift+k\": the combination is taken"_s});
    } else {
      QVERIFY(lines.isEmpty());
    }
    // Ending with the saved shortcut must not touch the file, not even to write the same value;
    // before was taken from a fixture started with no file.
    if (saved == u"Ctrl+Alt+V") QCOMPARE(f.settingsBytes(), before);
  }

  void restoringTheDefault() {
    PrefsFixture f(R"({"shortcut":"Ctrl+Shift+k"})");
    f.state->refresh();
    // Taken by another program: the note names the default, the recorded one stays.
    f.host.refused = QStringList{u"Ctrl+Alt+V"_s};
    {
      LogCapture log;
      f.state->restoreShortcut();
    }
    QCOMPARE(f.state->shortcutNote.value(),
             u"Another app already uses Ctrl+Alt+V. Try another combination."_s);
    // The refused default was tried in place of the recorded shortcut, so the recorded one has to
    // be registered again afterwards, just as after a refused recording.
    QCOMPARE(f.host.registered, u"Ctrl+Shift+k"_s);
    QCOMPARE(f.state->shortcut.value(), combo(u"Ctrl+Shift+K"_s));

    // The note follows the language while it shows.
    locales::catalog().setLanguage(u"es"_s);
    // No state method is called between the language change and this read, so the note has to
    // follow the catalog by itself; text stored when the attempt failed would still be in English.
    QCOMPARE(f.state->shortcutNote.value(), u"Otra app ya usa Ctrl+Alt+V. Prueba otra combinación."_s);
    locales::catalog().setLanguage(u"en"_s);

    f.host.refused.clear();
    f.state->restoreShortcut();
    QCOMPARE(f.state->shortcutNote.value(), QString());
    QCOMPARE(f.host.registered, u"Ctrl+Alt+V"_s);
    QCOMPARE(f.settings->Get().Shortcut, u"Ctrl+Alt+V"_s);
    QCOMPARE(f.state->shortcut.value(), combo(u"Ctrl+Alt+V"_s));
  }

  void openAtLogin_data() {
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("on");
    QTest::addColumn<QString>("note");
    QTest::newRow("turned on") << QString() << true << QString();
    // The error comes from the host: the switch falls back to off and the note quotes the host's
    // text.
    QTest::newRow("refused") << u"access denied"_s << false << u"Couldn't change it: access denied"_s;
  }
  void openAtLogin() {
    PrefsFixture f;
    QFETCH(QString, error);
    f.host.loginError = error;
    f.state->refresh();
    const QByteArray before = f.settingsBytes();

    f.state->openAtLogin = true;  // the switch flips first
    f.state->openAtLoginChanged();

    QTEST(f.state->openAtLogin.value(), "on");
    QTEST(f.state->loginNote.value(), "note");
    // Both rows expect the tray call, so the tray is updated even when the change was refused.
    QCOMPARE(f.host.calls, (QStringList{u"login 1"_s, u"tray"_s}));
    // Not a setting: only the system's registration records it.
    QCOMPARE(f.settingsBytes(), before);
    // The note stays across openings until a change succeeds.
    f.state->refresh();
    QTEST(f.state->loginNote.value(), "note");
    f.host.loginError.clear();
    // refresh() has just read the switch from the host, so this turns it off in the first row and
    // on in the second. Both changes succeed, and either must clear the note.
    f.state->openAtLogin = !f.state->openAtLogin;
    f.state->openAtLoginChanged();
    QCOMPARE(f.state->loginNote.value(), QString());
  }

  // Turning notifications on shows one test notification; the switch stays on only
  // when it was shown.
  void turningNotificationsOn_data() {
    // What the host answers: empty means shown, "refused" means the user or system denied it, and
    // other text is a failure. Only a denial sets notifyDenied, and only a failure is logged.
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<bool>("on");
    QTest::addColumn<bool>("denied");
    QTest::addColumn<QStringList>("log");
    QTest::newRow("shown") << QString() << true << false << QStringList();
    QTest::newRow("refused") << u"refused"_s << false << true << QStringList();
    QTest::newRow("failed") << u"no daemon"_s << false << false
                            << QStringList{u"vellumbox: test notification: no daemon"_s};
  }
  void turningNotificationsOn() {
    PrefsFixture f;
    QFETCH(QString, outcome);
    f.host.notifyOutcome = outcome;
    f.state->refresh();
    QVERIFY(f.state->notifyOK);
    LogCapture log;

    f.state->notify = true;
    f.state->notifyChanged();
    // The switch is busy as soon as notifyChanged() returns, and the answer comes later.
    // QTRY_VERIFY keeps the event loop running while it waits, so the result can be delivered.
    QVERIFY(f.state->notifyBusy);
    QTRY_VERIFY(!f.state->notifyBusy);

    // Counts attempts rather than successes: the refused and failed rows expect 1 as well.
    QCOMPARE(f.host.notificationsShown.load(), 1);
    QTEST(f.state->notify.value(), "on");
    QTEST(f.state->notifyDenied.value(), "denied");
    QFETCH(bool, on);
    QCOMPARE(f.settings->Get().Notify, on);
    QVERIFY(f.settingsBytes().contains(on ? R"("notify": true)" : R"("notify": false)"));
    QTEST(log.lines(), "log");

    // Turning off sends nothing and forgets a refusal.
    f.state->notify = false;
    f.state->notifyChanged();
    QVERIFY(!f.state->notifyBusy);
    QVERIFY(!f.state->notifyDenied);
    QVERIFY(!f.settings->Get().Notify);
    QCOMPARE(f.host.notificationsShown.load(), 1);
  }

  void oneTestNotificationAtATime() {
    PrefsFixture f;
    // The gate holds the first notification open, so the second tryNotify() surely arrives while
    // the first is still busy.
    QSemaphore gate;
    f.host.notifyGate = &gate;
    f.state->refresh();
    int first = 0, second = 0;
    // Adds 1 when shown and 100 otherwise, so a final value of 1 means exactly one successful
    // callback: 2 would be a repeated one, 100 a failure.
    f.state->tryNotify([&](bool shown) { first += shown ? 1 : 100; });
    QVERIFY(f.state->notifyBusy);
    f.state->tryNotify([&](bool) { ++second; });  // returns at once, never completes
    // Two permits, because the gate is still installed when tryNotify() runs again below. A
    // wrongly accepted second call wouldn't hang here either; it would show up in the counts.
    gate.release(2);
    QTRY_VERIFY(!f.state->notifyBusy);
    QCOMPARE(first, 1);
    QCOMPARE(second, 0);
    QCOMPARE(f.host.notificationsShown.load(), 1);
    // The test link changes neither the switch nor the settings.
    f.state->tryNotify();
    QTRY_VERIFY(!f.state->notifyBusy);
    QVERIFY(!f.state->notify);
    QVERIFY(!f.settings->Get().Notify);
  }

  void clearTakesTwoClicks() {
    PrefsFixture f;
    for (int i = 0; i < 3; ++i) QVERIFY(!f.store->Add(textItem(u"item %1"_s.arg(i), Timestamp::now())));
    f.panel.settingsOpen = true;
    f.state->refresh();

    f.state->clear();
    QVERIFY(f.state->clearArmed);
    // The timer is fired by hand, so the test doesn't wait the 3 seconds.
    f.fireTimer();  // 3 seconds without a second click
    QVERIFY(!f.state->clearArmed);
    QCOMPARE(f.store->Len(), 3);

    // Reopening the page disarms, and the first arming's timer still comes due later:
    // it disarms the second arming early rather than being cancelled.
    f.state->clear();
    f.state->refresh();
    QVERIFY(!f.state->clearArmed);
    f.state->clear();
    QVERIFY(f.state->clearArmed);
    f.fireTimer();
    QVERIFY(!f.state->clearArmed);
    // Of the two timers started since the first firing, one has now fired and the newer is still
    // pending. Arming again doesn't replace a pending timer.
    QCOMPARE(f.timers.size(), size_t(1));
    f.state->clear();
    // Arming leaves the page open; only the click that really clears closes it.
    QVERIFY(f.panel.settingsOpen);

    f.state->clear();
    // The clear runs on a pool thread and returns once the emptied index is on the disk.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
    QCOMPARE(f.store->Len(), 0);
    QVERIFY(!f.state->clearArmed);
    QVERIFY(!f.panel.settingsOpen);
  }

  void removingAnExcludedApp_data() {
    QTest::addColumn<bool>("goneBefore");  // another change removed it after the page opened
    QTest::newRow("listed") << false;
    QTest::newRow("already gone") << true;
  }
  void removingAnExcludedApp() {
    PrefsFixture f(R"({"excludedApps":[{"name":"Term","id":"term"},{"name":"Vault","path":"/usr/bin/vault"},)"
                   R"({"name":"Other","id":"term"}]})");
    f.state->refresh();
    // A copy, because the state's own list changes with each removal below.
    const QList<ExcludedApp> shown = f.state->excluded;
    QCOMPARE(shown.size(), 3);
    QFETCH(bool, goneBefore);
    // Here the settings change behind the page's back, so the page still lists Term. Removing it
    // again must neither fail nor take "Other", which has the same ID, and must still bring the
    // page's list up to date.
    if (goneBefore)
      f.settings->Update(
          [](Settings& s) { s.ExcludedApps = removeExcludedApp(s.ExcludedApps, s.ExcludedApps[0]); });

    f.state->removeExcluded(shown[0]);

    // Only the entry equal in all three fields goes; the one with the same ID stays.
    const QList<ExcludedApp> expected{shown[1], shown[2]};
    QCOMPARE(f.settings->Get().ExcludedApps, expected);
    QCOMPARE(f.state->excluded.value(), expected);
    f.state->removeExcluded(shown[1]);
    f.state->removeExcluded(shown[2]);
    QVERIFY(f.state->excluded.value().isEmpty());
    // An emptied list drops its key from the file instead of being saved as an empty array.
    QVERIFY(!f.settingsBytes().contains("excludedApps"));
  }

  void readUpdatesOnlyWithAService() {
    PrefsFixture f;
    // The host and the page start with opposite values, so a read that ignored the missing service
    // would visibly turn updatesAuto off.
    f.host.updatesAuto = false;
    f.host.updatesLast = QDateTime::currentDateTimeUtc();
    f.state->updatesAuto = true;
    f.state->readUpdates();
    QVERIFY(f.state->updatesAuto);
    QVERIFY(!f.state->updatesLast.value().isValid());
    f.host.updates = true;
    f.state->readUpdates();
    QVERIFY(!f.state->updatesAuto);
    QCOMPARE(f.state->updatesLast.value(), f.host.updatesLast);
    f.state->updatesAuto = true;
    f.state->updatesAutoChanged();
    QCOMPARE(f.host.calls, QStringList{u"updates auto 1"_s});
  }

  void doneAndQuit() {
    PrefsFixture f;
    f.panel.settingsOpen = true;
    f.state->done();
    QVERIFY(!f.panel.settingsOpen);
    f.state->quit();
    QCOMPARE(f.host.calls, QStringList{u"quit"_s});
  }

  // The values notify only on a real change: the combination by modifiers and key, the
  // excluded list over every field.
  void valuesNotifyOnlyOnChange() {
    PrefsFixture f;
    int shortcuts = 0, lists = 0;
    // The notifiers are kept in variables because Qt unregisters one when it is destroyed;
    // dropping a or b would leave its counter at 0.
    auto a = f.state->shortcut.addNotifier([&] { ++shortcuts; });
    auto b = f.state->excluded.addNotifier([&] { ++lists; });
    // The first assignment changes the value and counts; the second spells the same modifiers and
    // key differently, so it must not.
    f.state->shortcut = combo(u"ctrl+alt+v"_s);
    f.state->shortcut = combo(u"Control+Alt+V"_s);
    QCOMPARE(shortcuts, 1);
    f.state->excluded = QList<ExcludedApp>{{u"A"_s, u"a"_s, QString()}};
    f.state->excluded = QList<ExcludedApp>{{u"A"_s, u"a"_s, QString()}};
    // Only the name differs while the ID stays "a", so comparing by ID alone would miss this
    // change and leave the count at 1.
    f.state->excluded = QList<ExcludedApp>{{u"B"_s, u"a"_s, QString()}};
    QCOMPARE(lists, 2);
  }

  void optionLabels_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("label");
    QTest::newRow("never") << u"en"_s << u"expire"_s << u"0"_s << u"Never"_s;
    // Text that isn't a number gets the same label as "0" rather than an empty one.
    QTest::newRow("not a number") << u"en"_s << u"expire"_s << u"x"_s << u"Never"_s;
    QTest::newRow("1 day") << u"en"_s << u"expire"_s << u"1"_s << u"1 day"_s;
    QTest::newRow("90 days") << u"en"_s << u"expire"_s << u"90"_s << u"90 days"_s;
    QTest::newRow("7 días") << u"es"_s << u"expire"_s << u"7"_s << u"7 días"_s;
    QTest::newRow("left") << u"en"_s << u"placement"_s << u"left"_s << u"Left"_s;
    QTest::newRow("abajo") << u"es"_s << u"placement"_s << u"bottom"_s << u"Abajo"_s;
    // An edge that isn't offered is labelled Right, the default placement.
    QTest::newRow("other edge") << u"en"_s << u"placement"_s << u"top"_s << u"Right"_s;
    // Language names are written in their own language whatever the page's language is; only the
    // "system" option is translated.
    QTest::newRow("Español") << u"en"_s << u"language"_s << u"es"_s << u"Español"_s;
    QTest::newRow("English") << u"es"_s << u"language"_s << u"en"_s << u"English"_s;
    QTest::newRow("unknown") << u"en"_s << u"language"_s << u"fr"_s << u"English"_s;
    QTest::newRow("system") << u"es"_s << u"language"_s << u"system"_s << u"El del sistema"_s;
    QTest::newRow("1 item") << u"en"_s << u"keep"_s << u"1"_s << u"1 item"_s;
    QTest::newRow("2500 items") << u"en"_s << u"keep"_s << u"2500"_s << u"2,500 items"_s;
  }
  void optionLabels() {
    QFETCH(QString, language);
    QFETCH(QString, kind);
    QFETCH(QString, option);
    locales::catalog().setLanguage(language);
    const QString label = kind == u"expire"      ? expireName(option)
                          : kind == u"placement" ? placementName(option)
                          : kind == u"language"  ? languageName(option)
                                                 : keepName(option);
    // Put back before QTEST, which returns from the function when it fails; restoring afterwards
    // would leave the shared catalog in the row's language.
    locales::catalog().setLanguage(u"en"_s);
    QTEST(label, "label");
  }
};

QTEST_MAIN(TestPrefsState)
#include "test_prefsstate.moc"
