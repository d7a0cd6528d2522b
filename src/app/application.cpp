#include "app/application.h"

#include "app/capture/capture.h"
#include "app/desktop/shortcuts.h"
#include "app/desktop/tray.h"
#include "app/panelwindow.h"
#include "app/settingshost.h"
#include "app/tasks.h"
#include "app/trace.h"
#include "app/updates/appupdater.h"
#include "core/log.h"
#include "core/quote.h"
#include "locales/locales.h"
#include "system/system.h"
#include "ui/prefs/prefsstate.h"
#include "ui/stripview.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QThreadPool>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <limits>

Q_LOGGING_CATEGORY(lcTrace, "vellumbox.trace", QtInfoMsg)

namespace {
Application* g_app = nullptr;
constexpr int kPruneIntervalMs = 60 * 60 * 1000;
// The panel's content is made this long after ready, when start-up has settled, so that
// making it (tens of milliseconds with a long history) does not hold up the first copies.
constexpr int kPanelBuildDelayMs = 250;
}  // namespace

Application::Application(StorePtr store, SettingsStorePtr settings, appWiring wiring)
    : m_store(std::move(store)),
      m_settings(std::move(settings)),
      m_wiring(std::move(wiring)),
      m_tray(new trayIcon(*this)),
      m_settingsHost(std::make_unique<settingsHost>(*this)) {
  g_app = this;
  if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
}

bool Application::eventFilter(QObject* watched, QEvent* event) {
  if (watched != QCoreApplication::instance()) return false;
  switch (event->type()) {
    case QEvent::Quit:
      // Every quit request reaches the application object as this event, before the
      // toolkit closes the windows. If the loop is still running afterwards, something
      // refused to close and the quit was cancelled.
      m_quitting = true;
      qCDebug(lcTrace, "vellumbox: quit requested");
      QMetaObject::invokeMethod(
          this,
          [this] {
            if (!m_loopEnded) m_quitting = false;
          },
          Qt::QueuedConnection);
      break;
    case QEvent::LocaleChange:
      // The system's language changed: "system" may now mean another catalogue language.
      locales::catalog().systemLanguagesChanged();
      break;
    default:
      break;
  }
  return false;
}

Application::~Application() {
  m_panelWindow.reset();  // its widgets point into the view, a child destroyed after this body
  if (g_app == this) g_app = nullptr;
}

QWidget* Application::panel() const {
  return m_panel;
}

Application* Application::instance() {
  return g_app;
}

void Application::ready() {
  // The window exists from now on, hidden; its content follows (buildPanel).
  if (!m_view) m_view = newStripView(m_store, m_settings, this, this, m_settingsHost.get());
  m_panelWindow = std::make_unique<PanelWindow>(*this);
  m_panel = m_panelWindow.get();

  // The store may call back from any thread; all the callback does is queue the update,
  // after the view's own (the view listens from its making, just above).
  QPointer<Application> self(this);
  m_store->OnChange([self] {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self] {
          if (self) self->historyChanged();
        },
        Qt::QueuedConnection);
  });
  // Copies are recorded from here on.
  startCapture(*this);

  // Pruning touches the disk, so each hourly tick runs it as a background task.
  m_pruneTimer.setInterval(kPruneIntervalMs);
  connect(&m_pruneTimer, &QTimer::timeout, this,
          [store = m_store] { QThreadPool::globalInstance()->start([store] { store->Prune(); }); });
  m_pruneTimer.start();
  m_forgetTimer.setSingleShot(true);
  connect(&m_forgetTimer, &QTimer::timeout, this,
          [store = m_store] { QThreadPool::globalInstance()->start([store] { store->Prune(); }); });
  // When the next secret is due is known once the history has loaded: waited for on a pool
  // thread, so that ready (and the first copy) never wait for a large history.
  QThreadPool::globalInstance()->start([self, store = m_store] {
    store->NextForget();
    if (self)
      QMetaObject::invokeMethod(
          self.data(),
          [self] {
            if (self && !self->m_loopEnded) self->armForget();
          },
          Qt::QueuedConnection);
  });

  followDisplays();

  m_settingsTrace = m_view->settingsOpen.addNotifier([this] {
    qCDebug(lcTrace,
            m_view->settingsOpen ? "vellumbox: settings page open" : "vellumbox: settings page closed");
    // The strip takes the height the page needs, and gives it back.
    placePanelSoon();
  });
  connect(&locales::catalog(), &locales::Catalog::languageChanged, this, [this] {
    if (m_view->settingsOpen) placePanelSoon();
  });
  // The settings page follows the update service.
  connect(this, &Application::updatesChanged, m_view->prefs, &prefsState::readUpdates);
  connect(this, &Application::updatesEnabledKnown, m_view->prefs,
          [prefs = m_view->prefs](bool enabled) { prefs->updatesEnabled = enabled; });
  watchUpdates();
  startSync();
  if (m_wiring.updates) {
    m_wiring.updates->ReportStarted();
    if (const QString failed = m_wiring.updates->TakeRolledBack(); !failed.isEmpty())
      vlog::line(QStringLiteral("vellumbox: version %1 did not start; this one was put back").arg(failed));
  }
  qCDebug(lcTrace, "vellumbox: ready");
  // The tray icon and the global shortcut come in the next turn of the loop, while a first
  // copy is still on its way; the fonts the panel will need load off the UI thread.
  QMetaObject::invokeMethod(this, &Application::setupControls, Qt::QueuedConnection);
  QThreadPool::globalInstance()->start([] { sys::preloadFonts(); });

  if (m_showOnReady || qEnvironmentVariable("VELLUMBOX_SHOW") == u"1") {
    showPanel();
  } else {
    QTimer::singleShot(kPanelBuildDelayMs, this, &Application::buildPanel);
  }
}

void Application::setupControls() {
  m_tray->setup();
  const QString wanted = m_settings->Get().Shortcut;
  if (const Error error = registerShortcut(wanted))
    vlog::line(QStringLiteral("vellumbox: shortcut %1: %2").arg(quote(wanted), error.message()));
}

void Application::buildPanel() {
  if (!m_panel || m_view->root()) return;  // built already (a show came first)
  m_view->build(m_panel);
  m_panel->ensurePolished();
  m_panel->winId();  // the native window now, not at the first show
}

void Application::followDisplays() {
  // A monitor added, removed, resized or rescaled moves a visible panel at once.
  const auto replace = [this] {
    if (m_panel && m_panel->isVisible()) placePanel();
  };
  const auto watchScreen = [this, replace](QScreen* screen) {
    connect(screen, &QScreen::geometryChanged, this, replace);
    connect(screen, &QScreen::availableGeometryChanged, this, replace);
    connect(screen, &QScreen::logicalDotsPerInchChanged, this, replace);
  };
  for (QScreen* screen : QGuiApplication::screens()) watchScreen(screen);
  connect(qApp, &QGuiApplication::screenAdded, this, [watchScreen, replace](QScreen* screen) {
    watchScreen(screen);
    replace();
  });
  connect(qApp, &QGuiApplication::screenRemoved, this, replace);
  connect(qApp, &QGuiApplication::primaryScreenChanged, this, replace);
}

void Application::quit() {
  QCoreApplication::quit();
}

void Application::finish() {
  m_loopEnded = true;
  m_pruneTimer.stop();
  m_forgetTimer.stop();
  stopCapture(*this);
  // A copy taken just before the quit may still be on its capture task; notifications
  // not yet shown are left out, the one being shown ends within its call's timeout.
  tasks::notifications().clear();
  tasks::waitForAll();
  stopSync();
  m_store->Close();
}

void Application::armForget() {
  const std::optional<Timestamp> due = m_store->NextForget();
  if (!due) return m_forgetTimer.stop();
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(due->since(Timestamp::now())).count();
  m_forgetTimer.start(int(std::clamp<qint64>(left, 0, std::numeric_limits<int>::max())));
}

void Application::historyChanged() {
  if (!m_loopEnded) armForget();
  qCDebug(lcTrace, "vellumbox: history changed");
  if (m_panel && m_panel->isVisible())
    qCDebug(lcTrace, "vellumbox: panel shows %d cards", int(m_view->cards.size()));
}

void Application::watchUpdates() {
  if (!m_wiring.updates) return;
  // Both answers may come from any thread. They are queued to the application object
  // (which outlives every window) and look at this one only there, on the UI thread.
  QPointer<Application> self(this);
  const auto onUiThread = [](std::function<void()> fn) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
  };
  // The subscription lasts as long as the program.
  m_wiring.updates->OnChange([self, onUiThread] {
    onUiThread([self] {
      if (self) emit self->updatesChanged();
    });
  });
  // Enabled touches the disk, so it is asked once, off the UI thread.
  appUpdater* service = m_wiring.updates;
  QThreadPool::globalInstance()->start([self, service, onUiThread] {
    const bool enabled = service->Enabled();
    onUiThread([self, enabled] {
      if (self) emit self->updatesEnabledKnown(enabled);
    });
  });
}
