#include "app/panelwindow.h"

#include "app/application.h"
#include "app/trace.h"
#include "system/system.h"
#include "ui/kit/look.h"
#include "ui/prefs/prefspage.h"
#include "ui/stripview.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QScopedValueRollback>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kMargin = 10;
constexpr int kSidebarWidth = 380;
constexpr int kStripHeight = 360;
// How long a lost focus must stay lost before it counts as a blur. Shown again right after
// a hide, the panel can receive the platform's late focus-out of that hide before the
// window manager's focus-in of the new show; hiding on it would close the panel the user
// has just opened.
constexpr int kBlurSettleMs = 150;

bool onUiThread() {
  return QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Runs fn on the UI thread, waiting for it when called from another thread.
template <class Fn>
void onUi(Application* app, Fn fn) {
  if (onUiThread()) {
    fn();
  } else {
    QMetaObject::invokeMethod(app, fn, Qt::BlockingQueuedConnection);
  }
}

}  // namespace

QRect panelBounds(const QRect& area, const QString& placement, int stripHeight) {
  if (placement == u"left")
    return QRect(area.x() + kMargin, area.y() + kMargin, kSidebarWidth, area.height() - 2 * kMargin);
  if (placement == u"bottom") {
    const int h = std::max(kStripHeight, std::min(stripHeight, area.height() - 2 * kMargin));
    return QRect(area.x() + kMargin, area.y() + area.height() - h - kMargin, area.width() - 2 * kMargin, h);
  }
  return QRect(area.x() + area.width() - kSidebarWidth - kMargin, area.y() + kMargin, kSidebarWidth,
               area.height() - 2 * kMargin);
}

QScreen* screenNearest(const QPoint& point) {
  const QList<QScreen*> all = QGuiApplication::screens();
  QList<QScreen*> displays;
  for (QScreen* s : all) {
    // X11 can list the whole root as one more screen around the real monitors.
    bool spans = false;
    for (QScreen* other : all) {
      if (other != s && s->geometry().contains(other->geometry()) && s->geometry() != other->geometry())
        spans = true;
    }
    if (!spans) displays.append(s);
  }
  if (displays.isEmpty()) displays = all;
  QScreen* best = nullptr;
  double bestDistance = 0;
  for (QScreen* s : displays) {
    const QRect g = s->geometry();
    if (g.contains(point)) return s;
    const double dx = std::max({g.left() - point.x(), 0, point.x() - g.right()});
    const double dy = std::max({g.top() - point.y(), 0, point.y() - g.bottom()});
    const double distance = std::hypot(dx, dy);
    if (!best || distance < bestDistance) {
      best = s;
      bestDistance = distance;
    }
  }
  return best ? best : QGuiApplication::primaryScreen();
}

PanelWindow::PanelWindow(Application& app) : QWidget(nullptr), m_app(app) {
  setWindowTitle(QStringLiteral("Vellumbox"));
  setWindowFlags(panelWindowFlags());
  // The alpha channel carries the rounded corners (and, on Windows, lets the backdrop through).
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_ShowWithoutActivating, false);
  m_blurCheck.setSingleShot(true);
  m_blurCheck.setInterval(kBlurSettleMs);
  connect(&m_blurCheck, &QTimer::timeout, this, [this] {
    QWindow* focus = QGuiApplication::focusWindow();
    // A window of the panel's own (the update window over the settings page) is no blur.
    if (focus && focus->transientParent() == windowHandle()) return;
    if (isVisible() && focus != windowHandle()) m_app.hidePanel(false);
  });
  resize(kSidebarWidth, 800);
}

void PanelWindow::closeEvent(QCloseEvent* event) {
  if (m_app.quitting()) return event->accept();
  event->ignore();
  m_app.hidePanel(false);
}

bool PanelWindow::event(QEvent* event) {
  // The focus went where the user clicked: hide, and leave it there.
  if (event->type() == QEvent::WindowDeactivate && isVisible()) m_blurCheck.start();
  if (event->type() == QEvent::WindowActivate) m_blurCheck.stop();
  if (event->type() == QEvent::UpdateRequest && m_firstFrame) {
    const bool done = QWidget::event(event);  // paints and flushes the frame
    m_firstFrame = false;
    qCDebug(lcTrace, "vellumbox: panel painted with %d cards, %.1f ms after the request%s",
            int(m_app.view()->cards.size()), m_requested.nsecsElapsed() / 1e6,
            m_app.view()->settingsOpen ? ", on the settings page" : "");
    return done;
  }
  return QWidget::event(event);
}

void PanelWindow::showEvent(QShowEvent* event) {
  m_firstFrame = true;
  m_placeAskedAgain = false;
  QWidget::showEvent(event);
}

void PanelWindow::place(const QRect& bounds) {
  m_placed = bounds;
  m_placeAskedAgain = false;
  if (QWindow* handle = windowHandle()) handle->installEventFilter(this);
  setGeometry(bounds);
}

bool PanelWindow::eventFilter(QObject* watched, QEvent* event) {
  // A window manager that reparents the window into a frame (X11) can leave the toolkit
  // with the window's place inside that frame, the screen's corner, while the window is
  // where it was put: pop-ups and menus placed from it then open at that corner. Nothing
  // else moves the panel, so a place it was not put at is asked for once more; the
  // manager answers with the real one.
  auto* handle = windowHandle();
  if (watched == handle && (event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
      handle->isVisible() && !m_placed.isNull() && handle->position() != m_placed.topLeft() &&
      !m_placeAskedAgain) {
    m_placeAskedAgain = true;
    askPlaceAgain();
  }
  return QWidget::eventFilter(watched, event);
}

void PanelWindow::hideEvent(QHideEvent* event) {
  m_blurCheck.stop();
  QWidget::hideEvent(event);
}

// --- Application's panel operations ---------------------------------------------------------

void Application::showPanel() {
  onUi(this, [this] {
    if (!m_panel) {
      // Asked before the window exists: show it once it does.
      m_showOnReady = true;
      return;
    }
    buildPanel();
    auto* window = static_cast<PanelWindow*>(m_panel.data());
    window->noteRequest();
    if (m_panel->isVisible()) {
      m_panel->raise();
      m_panel->activateWindow();
      return;
    }
    sys::rememberForeground();
    placePanel();
    m_view->reset();
    window->prepareLook();
    m_panel->show();
    m_panel->activateWindow();
    // Hidden and shown again quickly, the platform may still count the window as focused
    // (its focus-out is delayed) while the widgets were deactivated by the hide: no
    // activation would follow, keys would find no focus and a blur would go unnoticed.
    if (QGuiApplication::focusWindow() == m_panel->windowHandle() && QApplication::activeWindow() != m_panel) {
      QT_WARNING_PUSH
      QT_WARNING_DISABLE_DEPRECATED
      QApplication::setActiveWindow(m_panel);
      QT_WARNING_POP
    }
    qCDebug(lcTrace, "vellumbox: panel shown");
  });
}

void Application::hidePanel(bool restore) {
  onUi(this, [this, restore] {
    // Hiding deactivates the window, which asks for a hide once more.
    if (!m_panel || !m_panel->isVisible() || m_hidingPanel) return;
    const QScopedValueRollback hiding(m_hidingPanel, true);
    m_panel->hide();
    if (restore) sys::restoreForeground();
    qCDebug(lcTrace, "vellumbox: panel hidden");
  });
}

void Application::togglePanel() {
  onUi(this, [this] {
    if (m_panel && m_panel->isVisible()) {
      hidePanel(true);
    } else {
      showPanel();
    }
  });
}

void Application::placePanel(QScreen* on) {
  if (!m_panel) return;
  QScreen* screen = on ? on : screenNearest(QCursor::pos());
  if (!screen) return;
  const QRect area = workAreaOf(screen);
  const QString placement = m_settings->Get().Placement;
  // The settings page in the strip shows every card: the strip grows to what it needs.
  int stripHeight = 0;
  if (placement == u"bottom" && m_view->settingsOpen && m_view->prefsPage)
    stripHeight = int(look::topBarStyle.height) + m_view->prefsPage->neededHeight(area.width() - 2 * kMargin);
  const QRect bounds = panelBounds(area, placement, stripHeight);
  if (m_panel->screen() != screen && m_panel->windowHandle()) m_panel->windowHandle()->setScreen(screen);
  static_cast<PanelWindow*>(m_panel.data())->place(bounds);
}

void Application::setPlacement(const QString& placement) {
  m_settings->Update([&](Settings& s) { s.Placement = placement; });
  if (m_panel && m_panel->isVisible()) placePanel();
  placePanelSoon();
}

void Application::placePanelSoon() {
  // After the page has been built or laid out again for what changed.
  QTimer::singleShot(0, this, [this] {
    if (m_panel && m_panel->isVisible()) placePanel(m_panel->screen());
  });
}

void Application::showSettings() {
  // On the UI thread showPanel has reset the view by the time it returns, so the page
  // opened now stays open, and the first frame already shows it.
  showPanel();
  if (m_view && m_panel && m_panel->isVisible()) m_view->settingsOpen = true;
}
