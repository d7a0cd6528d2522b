// The panel window on Windows: the system's translucent backdrop where it is available
// (then the window background stays transparent and DWM rounds the corners); otherwise
// the opaque panel with its corners rounded through alpha. Never on the taskbar.

#include "app/application.h"
#include "app/panelwindow.h"
#include "system/system.h"
#include "ui/kit/look.h"
#include "ui/kit/popupstyle.h"
#include "ui/panelroot.h"
#include "ui/stripview.h"

#include <QScreen>
#include <QWindow>

void PanelWindow::prepareLook() {
  sys::skipTaskbarAndPager(sys::WindowHandle(winId()));
  const bool backdrop = sys::applyBackdrop(sys::WindowHandle(winId()));
  m_app.view()->backdrop = backdrop;
  PopupStyle::setRounded(true);  // the desktop always composes
  if (PanelRoot* root = m_app.view()->root()) root->setCornerRadius(backdrop ? 0 : look::panelRadius);
}

// A plain window, not the toolkit's tool window: that one is shown without activation,
// which leaves a desktop that follows activation (Wine on an X window manager) with the
// keyboard elsewhere. The taskbar is kept away by the window's own style instead.
Qt::WindowFlags panelWindowFlags() {
  return Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
}

void PanelWindow::askPlaceAgain() {
  windowHandle()->setGeometry(m_placed);
}

QRect workAreaOf(QScreen* screen) {
  // The toolkit's available geometry is the monitor's work area on Windows.
  return screen->availableGeometry();
}
