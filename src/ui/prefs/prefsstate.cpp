/*
 * Carries out what the settings page's controls ask for, between the reactive values they show,
 * the settings file, the history store and the host. refresh() loads the values; afterwards a
 * control writes its own value and calls the matching handler, which reads it back, saves it and
 * passes it to whoever must act on it. Where the host can refuse, as with the shortcut and open at
 * login, the value returns to its former state and a note gives the reason. Slow work goes to the
 * global thread pool, and its outcome is posted back to the UI thread before any value changes.
 */
#include "ui/prefs/prefsstate.h"

#include "core/log.h"
#include "core/quote.h"
#include "locales/catalog_gen.h"
#include "locales/locales.h"
#include "ui/keys.h"
#include "ui/kit/bind.h"
#include "ui/prefs/prefshost.h"
#include "ui/prefs/recordedkey.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

namespace {

// The combination a saved text stands for; the empty one when it is none.
Shortcut parsedOrEmpty(const QString& text) {
  const Result<Shortcut> parsed = parseShortcut(text);
  return parsed.ok() ? parsed.value() : Shortcut{};
}

// Two spellings of the same combination are the same shortcut.
bool sameShortcut(const QString& a, const QString& b) {
  // Only when both texts parse are the combinations compared; if either does not, the texts must
  // match exactly.
  const Result<Shortcut> pa = parseShortcut(a);
  const Result<Shortcut> pb = parseShortcut(b);
  if (pa.ok() && pb.ok()) return pa.value() == pb.value();
  return a == b;
}

// Registering a shortcut reports success here, so a newly recorded combination is still accepted
// and saved; changing open at login reports an error, so that switch goes back and shows its note.
class InertHost : public prefsHost {
public:
  Error registerShortcut(const QString&) override { return {}; }
  void updateTrayMenu() override {}
  void setPlacement(const QString&) override {}
  bool opensAtLogin() const override { return false; }
  Error setOpenAtLogin(bool) override { return Error(QStringLiteral("not available here")); }
  bool notificationsSupported() override { return false; }
  Error showTestNotification() override { return Error(QStringLiteral("not available here")); }
  bool notificationsRefused(const Error&) override { return false; }
  void openNotificationSettings() override {}
  bool hasUpdates() override { return false; }
  bool updatesAutomatic() override { return false; }
  QDateTime updatesLastCheck() override { return {}; }
  void setUpdatesAutomatic(bool) override {}
  void checkForUpdates() override {}
  void quit() override {}
};

}  // namespace

prefsHost& inertPrefsHost() {
  // One instance serves every caller, which works because the class holds no data.
  static InertHost host;
  return host;
}

// The host is kept as a plain pointer and also captured by the callbacks below, so it must outlive
// this object. The placement and settingsOpen pointers in panel are dereferenced without a check
// and must be set.
prefsState::prefsState(StorePtr store_, SettingsStorePtr settings_, prefsHost* a_, prefsPanelValues panel_,
                       QObject* parent)
    : QObject(parent), store(std::move(store_)), settings(std::move(settings_)), a(a_), panel(panel_) {
  openAtLoginNow = [host = a] { return host->opensAtLogin(); };
  setOpenAtLogin = [host = a](bool on) { return host->setOpenAtLogin(on); };
  setLocale = [](const QString& locale) { locales::catalog().setLanguage(locale); };
  later = [this](std::chrono::milliseconds delay, std::function<void()> fn) {
    // With this object as the timer's context, a callback still pending when the state is
    // destroyed never runs, so it may capture this.
    QTimer::singleShot(delay, this, std::move(fn));
  };
}

prefsState::~prefsState() = default;

// Callers pass lambdas that capture their locals by reference, so change must not be kept beyond
// the call.
void prefsState::save(const std::function<void(Settings&)>& change) {
  settings->Update(change);
}

void prefsState::refresh() {
  // One copy serves all the saved values below, so they come from the same read.
  const Settings s = settings->Get();
  shortcut = parsedOrEmpty(s.Shortcut);
  pasteDirect = s.PasteDirect;
  pasteAllowed = true;
  pasteCopiesOnly = a->pasteCopiesOnly();
  shortcutCommand = a->shortcutCommand();
  openAtLogin = openAtLoginNow();
  maxItems = QString::number(s.MaxItems);
  expireDays = QString::number(s.ExpireDays);
  forgetMinutes = QString::number(s.ForgetSecretsMinutes);
  excluded = s.ExcludedApps;
  clearArmed = false;
  notify = s.Notify;
  language = s.Language;
  readUpdates();
  notifyOK = a->notificationsSupported();
  refreshSync(s);
  *panel.placement = s.Placement;
}

void prefsState::recording(bool started) {
  if (started) {
    // Released while recording, so pressing the current shortcut reaches the recorder
    // instead of toggling the panel.
    a->registerShortcut(QString());
    return;
  }
  // Recording writes only the reactive value, so the file still holds the combination to fall back
  // on.
  const QString saved = settings->Get().Shortcut;
  const QString text = recordedText(shortcut.value());
  if (!text.isEmpty() && !sameShortcut(text, saved)) {
    useShortcut(text, saved);
    return;
  }
  // Cancelled, cleared, or the same combination again: nothing changes.
  a->registerShortcut(saved);
  shortcut = parsedOrEmpty(saved);
}

void prefsState::useShortcut(const QString& text, const QString& previous) {
  const Shortcut wanted = parsedOrEmpty(text);
  // A failed registration leaves no shortcut at all, hence the previous one is registered again
  // below. Saving comes last, so a refused combination never reaches the file.
  if (const Error error = a->registerShortcut(text)) {
    vlog::line(QStringLiteral("vellumbox: shortcut %1: %2").arg(quote(text), error.message()));
    // A binding, so the note follows a change of language while it shows.
    const QString shown = shortcutDisplay(text);
    bindTo(shortcutNote, [shown] { return locales::PrefsShortcutTaken(shown); });
    a->registerShortcut(previous);
    shortcut = parsedOrEmpty(previous);
    return;
  }
  shortcut = wanted;
  // Assigning a plain value also removes the binding an earlier failure left, so the old note
  // cannot come back.
  shortcutNote = QString();
  save([&text](Settings& s) { s.Shortcut = text; });
}

void prefsState::restoreShortcut() {
  useShortcut(kDefaultShortcut, settings->Get().Shortcut);
}

void prefsState::placementChanged() {
  a->setPlacement(panel.placement->value());
}

void prefsState::languageChanged() {
  const QString chosen = language;
  save([&chosen](Settings& s) { s.Language = chosen; });
  if (chosen == u"es")
    setLocale(QStringLiteral("es"));
  else if (chosen == u"system")
    setLocale(QString());
  else
    setLocale(QStringLiteral("en"));
}

void prefsState::pasteChanged() {
  const bool on = pasteDirect;
  save([on](Settings& s) { s.PasteDirect = on; });
}

void prefsState::maxItemsChanged() {
  // Text that is no number is saved and applied as 0.
  const qint64 n = parseDecimal(maxItems);
  save([n](Settings& s) { s.MaxItems = n; });
  store->SetLimit(n);
}

void prefsState::expireChanged() {
  const qint64 n = parseDecimal(expireDays);
  save([n](Settings& s) { s.ExpireDays = n; });
  store->SetExpireDays(n);
}

void prefsState::forgetChanged() {
  const qint64 n = parseDecimal(forgetMinutes);
  save([n](Settings& s) { s.ForgetSecretsMinutes = n; });
  // The file keeps minutes while the store is given seconds: "10" is saved as 10 and passed on as
  // 600.
  store->SetSecretLifetime(n * 60);
}

void prefsState::openAtLoginChanged() {
  const bool wanted = openAtLogin;
  if (const Error error = setOpenAtLogin(wanted)) {
    // The switch has already moved, so a refusal puts it back to the opposite of what was asked.
    openAtLogin = !wanted;
    const QString message = error.message();
    bindTo(loginNote, [message] { return locales::PrefsLoginFailed(message); });
  } else {
    loginNote = QString();
  }
  a->updateTrayMenu();
}

void prefsState::notifyChanged() {
  if (notify) {
    // Turning on shows one test notification first; the switch stays on only when the
    // system showed it.
    tryNotify([this](bool shown) {
      notify = shown;
      save([shown](Settings& s) { s.Notify = shown; });
    });
    return;
  }
  notifyDenied = false;
  save([](Settings& s) { s.Notify = false; });
}

void prefsState::tryNotify(std::function<void(bool)> done) {
  // A call made while a test is on its way is dropped, and its done is not called.
  if (notifyBusy) return;
  notifyBusy = true;
  QPointer<prefsState> self(this);
  // The worker uses this copy of the pointer and never reads the state through self.
  prefsHost* host = a;
  QThreadPool::globalInstance()->start([self, host, done = std::move(done)] {
    const Error error = host->showTestNotification();
    // Posted through the application object, which outlives the page's state; the state
    // itself is only looked at on the UI thread.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, error, done] {
          // The page's state may have been destroyed while the user was answering the system's
          // prompt.
          if (!self) return;
          // Cleared before done runs, so done may start another test.
          self->notifyBusy = false;
          // A refusal sets the value the page can explain; other errors only go to the log. Both
          // give done false.
          const bool refused = error && self->a->notificationsRefused(error);
          self->notifyDenied = refused;
          if (error && !refused)
            vlog::line(QStringLiteral("vellumbox: test notification: %1").arg(error.message()));
          if (done) done(!error);
        },
        Qt::QueuedConnection);
  });
}

void prefsState::readUpdates() {
  // Without a service both values stay as they were.
  if (!a->hasUpdates()) return;
  updatesAuto = a->updatesAutomatic();
  updatesLast = a->updatesLastCheck();
}

void prefsState::updatesAutoChanged() {
  if (a->hasUpdates()) a->setUpdatesAutomatic(updatesAuto);
}

void prefsState::removeExcluded(const ExcludedApp& app) {
  // The removal works on the list in the file, not the one on display, which is then read again to
  // match.
  save([&app](Settings& s) { s.ExcludedApps = removeExcludedApp(s.ExcludedApps, app); });
  excluded = settings->Get().ExcludedApps;
}

void prefsState::clear() {
  // With kDisarm at 3 seconds, a click 2 seconds after the first finds the button armed and
  // clears; one after 4 seconds only arms it again.
  if (clearArmed) {
    clearArmed = false;
    // Clear returns once the emptied index is on the disk: wait for that off the UI thread.
    // The history follows through the store's change notice.
    QThreadPool::globalInstance()->start([store = store] { store->Clear(); });
    *panel.settingsOpen = false;
    return;
  }
  clearArmed = true;
  // Never cancelled: every arming has its own timer, and whichever comes due disarms.
  later(kDisarm, [this] { clearArmed = false; });
}

void prefsState::done() {
  *panel.settingsOpen = false;
}

void prefsState::quit() {
  a->quit();
}

QString expireName(const QString& option) {
  const qint64 days = parseDecimal(option);
  // Unreadable text counts as 0 and so also reads as never.
  return days < 1 ? locales::PrefsExpireNever() : locales::PrefsExpireDays(days);
}

QString forgetName(const QString& option) {
  const qint64 minutes = parseDecimal(option);
  // Must come before the hour test, since 0 is a multiple of 60 too. "120" gives 2 hours, while
  // "90" leaves a remainder of 30 and stays 90 minutes.
  if (minutes < 1) return locales::PrefsExpireNever();
  if (minutes % 60 == 0) return locales::PrefsForgetHours(minutes / 60);
  return locales::PrefsForgetMinutes(minutes);
}

QString placementName(const QString& option) {
  if (option == u"left") return locales::PlacementLeft();
  if (option == u"bottom") return locales::PlacementBottom();
  return locales::PlacementRight();
}

QString languageName(const QString& option) {
  // The two language names are written in their own language whatever the interface's.
  if (option == u"es") return QStringLiteral("Español");
  if (option == u"system") return locales::PrefsLanguageSystem();
  // Any unknown value reads as English, matching the fallback in languageChanged.
  return QStringLiteral("English");
}

QString keepName(const QString& option) {
  return locales::PrefsKeepOption(parseDecimal(option));
}

QString shortcutDisplay(const QString& text) {
  const Result<Shortcut> parsed = parseShortcut(text);
  // A parsed text is shown in its normal form, so different spellings of one combination get the
  // same label.
  return keys::shortcutLabel(parsed.ok() ? parsed.value().normalForm() : text);
}

qint64 parseDecimal(const QString& text) {
  bool ok = false;
  // The whole text must be a number that fits 64 bits: "12x" and an overflowing value give 0. A
  // leading minus is accepted, so results can be negative.
  const qint64 n = text.toLongLong(&ok, 10);
  return ok ? n : 0;
}
