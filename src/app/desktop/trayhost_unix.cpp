// On X11 the toolkit settles at its first tray query, once for the whole process, on a
// StatusNotifierItem host (a watcher on the session bus) or else on the XEmbed tray. Asked
// before either has started (a start at login), it keeps to XEmbed for good, and on a
// desktop whose tray is such a host the icon never shows. So the tray is asked for only
// once one of the two is there.

#include "app/desktop/trayhost.h"

#include "system/system.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <QTimer>

namespace {

const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
// A new XEmbed tray announces itself to the toolkit's connection; a few looks as well, for
// a tray that took the selection without a word while the desktop was starting. Each look
// is a round trip to the X server, so they stop: a tray that comes later is heard.
constexpr int kPollMs = 1000;
constexpr int kPolls = 10;

bool watcherPresent() {
  const QDBusConnection bus = QDBusConnection::sessionBus();
  const QDBusConnectionInterface* names = bus.interface();
  return bus.isConnected() && names && names->isServiceRegistered(kWatcher).value();
}

// Holds the wait; gone once ready has run.
class Waiting : public QObject, public QAbstractNativeEventFilter {
public:
  Waiting(QObject* context, std::function<void()> ready) : QObject(context), m_ready(std::move(ready)) {
    QCoreApplication::instance()->installNativeEventFilter(this);
  }
  ~Waiting() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (m_ready && type == "xcb_generic_event_t" && sys::isXembedTrayAnnouncement(message))
      QMetaObject::invokeMethod(this, &Waiting::fire, Qt::QueuedConnection);  // not inside Qt's dispatch
    return false;
  }

  void fire() {
    if (!m_ready) return;  // two of the signs in one turn of the loop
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
    // A watcher that came between the caller's look and this watch.
    QTimer::singleShot(0, waiting, [waiting] {
      if (watcherPresent()) waiting->fire();
    });
  }
  auto* poll = new QTimer(waiting);
  poll->setInterval(kPollMs);
  QObject::connect(poll, &QTimer::timeout, waiting, [waiting, poll, looks = 0]() mutable {
    if (sys::xembedTrayPresent()) return waiting->fire();
    if (++looks == kPolls) poll->stop();
  });
  poll->start();
}
