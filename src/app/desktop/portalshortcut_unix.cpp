/*
 * Binds one global shortcut in two round trips over the session bus. bind() asks for a session;
 * onResponse takes the session's path from the first answer and sends BindShortcuts on it, and the
 * second answer ends in bound() or failed(). Both answers reach the same slot, so m_binding says
 * which one is due. After that, onActivated passes on the presses that belong to this session and
 * shortcut. Failures on the way go through fail(), which closes the session before reporting.
 */
#include "app/desktop/portalshortcut_unix.h"

#include "core/shortcut.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kShortcutId = QStringLiteral("toggle-panel");

// One entry of the portal's shortcut lists: a(sa{sv}).
struct PortalEntry {
  QString id;
  QVariantMap properties;
};
using PortalEntries = QList<PortalEntry>;

}  // namespace

// The macro specialises a Qt template, so it stands outside the unnamed namespace and before the
// types' first use as metatypes.
Q_DECLARE_METATYPE(PortalEntry)
Q_DECLARE_METATYPE(PortalEntries)

namespace {

// Must write the fields in the order operator>> reads them: the structure is what gives each entry
// the signature (sa{sv}).
QDBusArgument& operator<<(QDBusArgument& arg, const PortalEntry& entry) {
  arg.beginStructure();
  arg << entry.id << entry.properties;
  arg.endStructure();
  return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, PortalEntry& entry) {
  arg.beginStructure();
  arg >> entry.id >> entry.properties;
  arg.endStructure();
  return arg;
}

// 64 random bits as 16 hex digits, padded with zeros: 255 gives "vellumbox00000000000000ff".
// Letters and digits alone keep it valid as an element of a D-Bus object path.
QString randomToken() {
  return QStringLiteral("vellumbox%1").arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
}

}  // namespace

PortalShortcut::PortalShortcut(QString tokenFile, QObject* parent) : QObject(parent), m_tokenFile(std::move(tokenFile)) {
  // Both types must be registered before request() can marshal a list of entries.
  qDBusRegisterMetaType<PortalEntry>();
  qDBusRegisterMetaType<PortalEntries>();
  QDBusConnection::sessionBus().connect(kService, kPath, kInterface, QStringLiteral("Activated"), this,
                                        SLOT(onActivated(QDBusMessage)));
}

PortalShortcut::~PortalShortcut() {
  closeSession();
}

QString PortalShortcut::trigger(const QString& shortcutText) {
  const Result<Shortcut> parsed = parseShortcut(shortcutText);
  if (!parsed.ok()) return {};
  const Shortcut& s = parsed.value();
  QStringList parts;
  // The order is fixed here, not taken from the text: Shift and Super with Space give
  // "LOGO+SHIFT+space".
  if (s.modifiers & Shortcut::Super) parts << QStringLiteral("LOGO");
  if (s.modifiers & Shortcut::Ctrl) parts << QStringLiteral("CTRL");
  if (s.modifiers & Shortcut::Alt) parts << QStringLiteral("ALT");
  if (s.modifiers & Shortcut::Shift) parts << QStringLiteral("SHIFT");
  // The key as its XKB name: letters in lower case, named keys as XKB spells them.
  QString key = s.key;
  if (key.size() == 1 && key[0].isLetter()) key = key.toLower();
  else if (key == u"Space") key = QStringLiteral("space");
  else if (key == u"Plus") key = QStringLiteral("plus");
  else if (key == u"Escape") key = QStringLiteral("Escape");
  parts << key;
  return parts.join(u'+');
}

// Returns the saved token, or makes and saves one when the file is missing, unreadable or blank.
// If saving fails, the new token still serves this run, but the next start makes another.
QString PortalShortcut::token() {
  QFile file(m_tokenFile);
  if (file.open(QIODevice::ReadOnly)) {
    const QString saved = QString::fromLatin1(file.readAll()).trimmed();
    if (!saved.isEmpty()) return saved;
  }
  const QString made = randomToken();
  // QSaveFile replaces the target only on commit, so an interrupted write leaves no partial token.
  QSaveFile out(m_tokenFile);
  if (out.open(QIODevice::WriteOnly)) {
    out.write(made.toLatin1() + '\n');
    out.commit();
  }
  return made;
}

void PortalShortcut::bind(const QString& shortcutText) {
  closeSession();
  m_bound = false;
  m_trigger = trigger(shortcutText);
  if (!QDBusConnection::sessionBus().isConnected()) return fail(QStringLiteral("no session bus"));
  // The next Response answers CreateSession, however far an earlier bind had got.
  m_binding = false;
  const QString handle = randomToken();
  // The request's token is new for each call, while the session's token is the one kept between
  // starts.
  QVariantMap options{{QStringLiteral("handle_token"), handle}, {QStringLiteral("session_handle_token"), token()}};
  request(QStringLiteral("CreateSession"), {options}, handle);
}

void PortalShortcut::request(const QString& method, const QList<QVariant>& args, const QString& handleToken) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  // The request's path is known before the call, so the answer cannot come before the
  // subscription.
  QString sender = bus.baseService().mid(1);
  // The portal builds the path from the caller's unique bus name: ":1.42" becomes "1_42".
  sender.replace(u'.', u'_');
  // Without this, a late answer to the previous request would be taken for this one's.
  if (!m_request.isEmpty())
    bus.disconnect(kService, m_request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"),
                   this, SLOT(onResponse(uint, QVariantMap)));
  m_request = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, handleToken);
  bus.connect(kService, m_request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"), this,
              SLOT(onResponse(uint, QVariantMap)));
  QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
  message.setArguments(args);
  // The reply only acknowledges the call, so just its error matters here; the outcome comes in the
  // Response signal.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
    watcher->deleteLater();
    QDBusPendingReply<QDBusObjectPath> reply = *watcher;
    if (reply.isError()) fail(reply.error().message());
  });
}

void PortalShortcut::onResponse(uint response, const QVariantMap& results) {
  if (response != 0) return fail(response == 1 ? QStringLiteral("the user declined") : QStringLiteral("the portal gave up"));
  if (!m_binding) {
    m_session = results.value(QStringLiteral("session_handle")).toString();
    if (m_session.isEmpty()) return fail(QStringLiteral("the portal made no session"));
    m_binding = true;
    const QString handle = randomToken();
    // The trigger is only a proposal; the desktop may settle on another key.
    PortalEntries entries{{kShortcutId,
                           {{QStringLiteral("description"), QStringLiteral("Show or hide the clipboard history")},
                            {QStringLiteral("preferred_trigger"), m_trigger}}}};
    request(QStringLiteral("BindShortcuts"),
            {QVariant::fromValue(QDBusObjectPath(m_session)), QVariant::fromValue(entries), QString(),
             QVariantMap{{QStringLiteral("handle_token"), handle}}},
            handle);
    return;
  }
  PortalEntries bound;
  const QVariant list = results.value(QStringLiteral("shortcuts"));
  // The nested list arrives still marshalled. If it is absent, bound stays empty and the loop
  // falls through to fail().
  if (list.canConvert<QDBusArgument>()) list.value<QDBusArgument>() >> bound;
  for (const PortalEntry& entry : bound) {
    if (entry.id == kShortcutId) {
      m_bound = true;
      // The local list hides the signal of the same name, hence this->.
      emit this->bound();
      return;
    }
  }
  fail(QStringLiteral("the portal bound no shortcut"));
}

void PortalShortcut::onActivated(const QDBusMessage& message) {
  // (o session_handle, s shortcut_id, t timestamp, a{sv} options)
  const QList<QVariant> args = message.arguments();
  if (args.size() < 2) return;
  const QString session = args[0].value<QDBusObjectPath>().path();
  // The subscription is not tied to a session, so presses from a replaced session are dropped
  // here.
  if (m_bound && session == m_session && args[1].toString() == kShortcutId) emit activated();
}

// Emits last, so a handler that calls bind() again finds the old session already closed.
void PortalShortcut::fail(const QString& reason) {
  m_bound = false;
  closeSession();
  emit failed(reason);
}

// Does not wait for an answer. Clearing the path makes a second call do nothing, as when the
// destructor follows fail(). m_bound is left to the callers.
void PortalShortcut::closeSession() {
  if (m_session.isEmpty()) return;
  QDBusConnection::sessionBus().asyncCall(QDBusMessage::createMethodCall(
      kService, m_session, QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Close")));
  m_session.clear();
}
