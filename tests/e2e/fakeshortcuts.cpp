// A stand-in for the desktop's GlobalShortcuts portal on a private session bus. It binds
// every shortcut asked for ("bind", the default) or answers as a user who declined
// ("refuse"), and activates the bound shortcut for each "activate" read from standard
// input. It prints "ready" once its name is on the bus, then one line per request:
//   session TOKEN         a session created under that session token
//   bind ID TRIGGER       a shortcut asked for, with its preferred trigger
//
//   fakeshortcuts [bind|refuse]

#include <unistd.h>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QSocketNotifier>
#include <QTimer>
#include <QVariantMap>
#include <cstdio>

struct Entry {
  QString id;
  QVariantMap properties;
};
using Entries = QList<Entry>;
Q_DECLARE_METATYPE(Entry)
Q_DECLARE_METATYPE(Entries)

QDBusArgument& operator<<(QDBusArgument& arg, const Entry& e) {
  arg.beginStructure();
  arg << e.id << e.properties;
  arg.endStructure();
  return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, Entry& e) {
  arg.beginStructure();
  arg >> e.id >> e.properties;
  arg.endStructure();
  return arg;
}

namespace {

const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");

void say(const QString& line) {
  std::printf("%s\n", qPrintable(line));
  std::fflush(stdout);
}

}  // namespace

class Portal : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.GlobalShortcuts")
  Q_PROPERTY(uint version READ version)
public:
  explicit Portal(bool refuse) : m_refuse(refuse) {}
  uint version() const { return 1; }

  void activate() {
    if (m_session.isEmpty() || m_bound.isEmpty()) return;
    QDBusMessage signal = QDBusMessage::createSignal(kPath, QStringLiteral("org.freedesktop.portal.GlobalShortcuts"),
                                                     QStringLiteral("Activated"));
    signal << QVariant::fromValue(QDBusObjectPath(m_session)) << m_bound << qulonglong(0) << QVariantMap();
    QDBusConnection::sessionBus().send(signal);
  }

public slots:
  QDBusObjectPath CreateSession(const QVariantMap& options) {
    const QString token = options.value(QStringLiteral("session_handle_token")).toString();
    m_session = QStringLiteral("%1/session/%2/%3").arg(kPath, sender(), token);
    say(QStringLiteral("session ") + token);
    return respond(options, 0, {{QStringLiteral("session_handle"), m_session}});
  }

  QDBusObjectPath BindShortcuts(const QDBusObjectPath&, const Entries& asked, const QString&,
                                const QVariantMap& options) {
    Entries bound;
    for (const Entry& e : asked) {
      say(QStringLiteral("bind %1 %2").arg(e.id, e.properties.value(QStringLiteral("preferred_trigger")).toString()));
      bound.push_back({e.id, {{QStringLiteral("trigger_description"), QStringLiteral("Ctrl+Alt+V")}}});
    }
    if (!m_refuse && !bound.isEmpty()) m_bound = bound.front().id;
    return respond(options, m_refuse ? 1 : 0,
                   m_refuse ? QVariantMap() : QVariantMap{{QStringLiteral("shortcuts"), QVariant::fromValue(bound)}});
  }

private:
  QString sender() const {
    QString name = message().service().mid(1);
    name.replace(u'.', u'_');
    return name;
  }

  // The answer comes as a Response on the request object, after the call returns.
  QDBusObjectPath respond(const QVariantMap& options, uint response, const QVariantMap& results) {
    const QString path = QStringLiteral("%1/request/%2/%3")
                             .arg(kPath, sender(), options.value(QStringLiteral("handle_token")).toString());
    QTimer::singleShot(0, this, [path, response, results] {
      QDBusMessage signal =
          QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
      signal << response << results;
      QDBusConnection::sessionBus().send(signal);
    });
    return QDBusObjectPath(path);
  }

  bool m_refuse;
  QString m_session;
  QString m_bound;
};

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  qDBusRegisterMetaType<Entry>();
  qDBusRegisterMetaType<Entries>();
  Portal portal(argc > 1 && QByteArray(argv[1]) == "refuse");
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.registerObject(kPath, &portal, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties) ||
      !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
    std::printf("failed: %s\n", qPrintable(bus.lastError().message()));
    return 1;
  }
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
    char line[64] = {};
    const ssize_t n = read(STDIN_FILENO, line, sizeof line - 1);
    if (n <= 0) return QCoreApplication::quit();
    portal.activate();
  });
  say(QStringLiteral("ready"));
  return app.exec();
}

#include "fakeshortcuts.moc"
