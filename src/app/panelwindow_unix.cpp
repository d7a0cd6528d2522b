// The panel window on X11: no blur-behind exists, so the backdrop counts as inactive and
// the panel is opaque; the work area of one of several monitors comes from the docks'
// struts.

#include "app/application.h"
#include "app/panelwindow.h"
#include "app/waylandside.h"
#include "core/log.h"
#include "system/system.h"
#include "system/wayland.h"
#include "ui/kit/look.h"
#include "ui/kit/popupstyle.h"
#include "ui/panelroot.h"
#include "ui/stripview.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <cmath>

void PanelWindow::prepareLook() {
  sys::skipTaskbarAndPager(sys::WindowHandle(winId()));
  m_app.view()->backdrop = false;
  // Without a compositor, alpha shows as black: square corners then, pop-ups' too.
  const bool composited = sys::compositorActive();
  PopupStyle::setRounded(composited);
  if (PanelRoot* root = m_app.view()->root()) root->setCornerRadius(composited ? look::panelRadius : 0);
}

Qt::WindowFlags panelWindowFlags() {
  return Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
}

void PanelWindow::askPlaceAgain() {
  // sway centres a floating X window on each move it asks for: only a command to the
  // compositor moves it, in XWayland's pixels.
  if (waylandSession() && sys::wayland::compositorIpc()) {
    const qreal dpr = devicePixelRatioF();
    const std::string error = sys::wayland::moveXWindow(std::uint32_t(winId()), int(std::lround(m_placed.x() * dpr)),
                                                        int(std::lround(m_placed.y() * dpr)));
    if (!error.empty()) vlog::line(QStringLiteral("vellumbox: panel place: %1").arg(QString::fromStdString(error)));
    return;
  }
  windowHandle()->setGeometry(m_placed);
}

QRect workAreaOf(QScreen* screen) {
  if (QGuiApplication::screens().size() < 2) return screen->availableGeometry();
  // With several monitors the toolkit's available areas are not to be trusted: mostly each
  // whole monitor, and at times the desktop-wide work area cut to the monitor, which puts
  // one monitor's dock on all of them. The struts are in root pixels; a screen keeps its
  // top left corner across the scale factor.
  const QRect g = screen->geometry();
  const qreal dpr = screen->devicePixelRatio();
  const sys::PixelRect native{g.x(), g.y(), int(std::lround(g.width() * dpr)),
                              int(std::lround(g.height() * dpr))};
  const sys::PixelRect area = sys::workArea(native);
  const auto toUnits = [&](int pixels, int origin) {
    return origin + int(std::lround((pixels - origin) / dpr));
  };
  const int left = toUnits(area.x, g.x());
  const int top = toUnits(area.y, g.y());
  const int right = toUnits(area.x + area.width, g.x());
  const int bottom = toUnits(area.y + area.height, g.y());
  return QRect(left, top, right - left, bottom - top);
}
