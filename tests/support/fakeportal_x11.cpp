// A stand-in for the desktop's settings portal on a private session bus: it answers the
// appearance's "color-scheme" with the number given on the command line and, for every
// number read from standard input, changes it and announces the change. Prints "ready"
// once its name is on the bus.

#include <unistd.h>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QSocketNotifier>
#include <QVariantMap>
#include <cstdio>

class Settings : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
  explicit Settings(uint scheme) : m_scheme(scheme) {}

  void set(uint scheme) {
    m_scheme = scheme;
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                     QStringLiteral("org.freedesktop.portal.Settings"),
                                                     QStringLiteral("SettingChanged"));
    signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
           << QVariant::fromValue(QDBusVariant(m_scheme));
    QDBusConnection::sessionBus().send(signal);
  }

public slots:
  // Read answers a variant inside a variant.
  QDBusVariant Read(const QString& ns, const QString& key) {
    if (ns == u"org.freedesktop.appearance" && key == u"color-scheme")
      return QDBusVariant(QVariant::fromValue(QDBusVariant(m_scheme)));
    return QDBusVariant(QVariant::fromValue(QDBusVariant(QString())));
  }

private:
  uint m_scheme;
};

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  Settings settings(argc > 1 ? uint(std::atoi(argv[1])) : 0);
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &settings,
                          QDBusConnection::ExportAllSlots) ||
      !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
    std::printf("failed: %s\n", qPrintable(bus.lastError().message()));
    return 1;
  }
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
    char line[32] = {};
    const ssize_t n = read(STDIN_FILENO, line, sizeof line - 1);
    if (n <= 0) return QCoreApplication::quit();
    settings.set(uint(std::atoi(line)));
  });
  std::printf("ready\n");
  std::fflush(stdout);
  return app.exec();
}

#include "fakeportal_x11.moc"
