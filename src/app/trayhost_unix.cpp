// On X11 the toolkit settles at its first tray query, once for the whole process, on a
// StatusNotifierItem host (a watcher on the session bus) or else on the XEmbed tray. Asked
// before either has started (a start at login), it keeps to XEmbed for good, and on a
// desktop whose tray is such a host the icon never shows. So the tray is asked for only
// once one of the two is there.

#include "app/trayhost.h"

#include "system/system.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <QTimer>

namespace {

const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
// The XEmbed tray's selection changes hands without an event on the seam's connection.
constexpr int kPollMs = 500;

bool watcherPresent() {
  const QDBusConnection bus = QDBusConnection::sessionBus();
  const QDBusConnectionInterface* names = bus.interface();
  return bus.isConnected() && names && names->isServiceRegistered(kWatcher).value();
}

// Holds the wait; gone once ready has run.
class Waiting : public QObject {
public:
  Waiting(QObject* context, std::function<void()> ready) : QObject(context), m_ready(std::move(ready)) {}
  void fire() {
    if (!m_ready) return;  // the watcher and the poll in one turn of the loop
    const std::function<void()> ready = std::move(m_ready);
    m_ready = nullptr;
    deleteLater();
    ready();
  }

private:
  std::function<void()> m_ready;
};

}  // namespace

bool trayHostPresent() {
  // Elsewhere the toolkit decides nothing early: nothing to wait for.
  if (QGuiApplication::platformName() != u"xcb") return true;
  return sys::xembedTrayPresent() || watcherPresent();
}

void whenTrayHostAppears(QObject* context, std::function<void()> ready) {
  auto* waiting = new Waiting(context, std::move(ready));
  const QDBusConnection bus = QDBusConnection::sessionBus();
  if (bus.isConnected()) {
    auto* watcher =
        new QDBusServiceWatcher(kWatcher, bus, QDBusServiceWatcher::WatchForRegistration, waiting);
    QObject::connect(watcher, &QDBusServiceWatcher::serviceRegistered, waiting, &Waiting::fire);
  }
  // Also covers a watcher that came between the caller's look and the watch above.
  auto* poll = new QTimer(waiting);
  poll->setInterval(kPollMs);
  QObject::connect(poll, &QTimer::timeout, waiting, [waiting] {
    if (trayHostPresent()) waiting->fire();
  });
  poll->start();
}
