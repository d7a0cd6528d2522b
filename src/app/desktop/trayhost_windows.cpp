// Windows: the taskbar's notification area. The toolkit adds the icon again whenever the
// taskbar (re)starts, so the icon is made at once either way.

#include "app/desktop/trayhost.h"

#include <QSystemTrayIcon>

bool trayHostPresent() {
  return QSystemTrayIcon::isSystemTrayAvailable();
}

void whenTrayHostAppears(QObject*, std::function<void()> ready) {
  ready();
}
