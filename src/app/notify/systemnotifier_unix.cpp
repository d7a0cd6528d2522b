// Notifications through the freedesktop notification service (org.freedesktop.Notifications)
// on the session bus. Calls are plain method calls, so they work from any thread.

#include "app/notify/systemnotifier.h"

#include "locales/catalog_gen.h"
#include "locales/locales.h"

#include <QBuffer>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QImage>
#include <QImageReader>
#include <QMutex>
#include <QVariantMap>
#include <deque>
#include <utility>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// The icon theme name and desktop entry the program is installed under.
const QString kAppId = QStringLiteral("vellumbox");
// The picture of an image copy travels inside the message: keep it a thumbnail.
constexpr int kImageSide = 128;
// Clicks are honoured for this many of the latest notifications still on screen.
constexpr std::size_t kRemembered = 64;
// A service answers in milliseconds. One that does not answer within this is stalled, and
// waiting the bus's default 25 s for it would hold up every notification behind it.
constexpr int kCallTimeoutMs = 2000;

// The image-data hint: width, height, row stride, alpha, bits per sample, channels, bytes.
struct ImageData {
  QImage image;  // Format_RGBA8888
};

QDBusArgument& operator<<(QDBusArgument& out, const ImageData& data) {
  const QImage& im = data.image;
  out.beginStructure();
  out << im.width() << im.height() << int(im.bytesPerLine()) << true << 8 << 4
      << QByteArray(reinterpret_cast<const char*>(im.constBits()), im.sizeInBytes());
  out.endStructure();
  return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, ImageData&) {
  return in;  // never received
}

}  // namespace

Q_DECLARE_METATYPE(ImageData)

namespace {

// Decodes the copied image only as far as a thumbnail needs.
QImage thumbnail(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  QImageReader reader(&buffer);
  const QSize size = reader.size();
  if (size.isValid() && (size.width() > kImageSide || size.height() > kImageSide))
    reader.setScaledSize(size.scaled(kImageSide, kImageSide, Qt::KeepAspectRatio));
  QImage image = reader.read();
  if (image.isNull()) return {};
  if (image.width() > kImageSide || image.height() > kImageSide)
    image = image.scaled(kImageSide, kImageSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  return image.convertToFormat(QImage::Format_RGBA8888);
}

QString escapeMarkup(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (QChar c : text) {
    if (c == u'&')
      out += QStringLiteral("&amp;");
    else if (c == u'<')
      out += QStringLiteral("&lt;");
    else if (c == u'>')
      out += QStringLiteral("&gt;");
    else
      out += c;
  }
  return out;
}

QDBusMessage busCall(const QString& method, const QVariantList& args = {}) {
  QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                     QStringLiteral("/org/freedesktop/DBus"),
                                                     QStringLiteral("org.freedesktop.DBus"), method);
  call.setArguments(args);
  return QDBusConnection::sessionBus().call(call, QDBus::Block, kCallTimeoutMs);
}

// The service's own answer "no" to a valid request: access denied, or an error of its own
// rather than one of the bus's (no reply, no such service, bad arguments...). Nothing else
// on this platform tells that the user turned notifications off.
bool refusal(const QDBusError& error) {
  return error.type() == QDBusError::AccessDenied || error.type() == QDBusError::Other;
}

Error callError(const QDBusError& error) {
  if (refusal(error)) return notAllowedError();
  if (error.type() == QDBusError::NoReply || error.type() == QDBusError::Timeout ||
      error.type() == QDBusError::TimedOut)
    return Error(
        QStringLiteral("the notification service did not answer within %1 s").arg(kCallTimeoutMs / 1000));
  return Error(error.message());
}

// Receives the service's signals on the UI thread.
class Signals : public QObject {
  Q_OBJECT
public:
  std::function<void(uint, const QString&)> onAction;
  std::function<void(uint)> onClosed;

public slots:
  void actionInvoked(uint id, const QString& action) {
    if (onAction) onAction(id, action);
  }
  void notificationClosed(uint id, uint) {
    if (onClosed) onClosed(id);
  }
};

}  // namespace

struct systemNotifier::Private {
  Signals signalsReceiver;
  QMutex mu;
  std::deque<std::pair<uint, QString>> shown;  // guarded by mu: id → identifier, newest last
};

systemNotifier::systemNotifier(std::function<QSystemTrayIcon*()>, QObject* parent)
    : QObject(parent), d(std::make_unique<Private>()) {
  qDBusRegisterMetaType<ImageData>();
  d->signalsReceiver.onAction = [this](uint id, const QString& action) {
    if (action != u"default") return;
    QString identifier;
    {
      QMutexLocker lock(&d->mu);
      for (const auto& [shownId, name] : d->shown)
        if (shownId == id) identifier = name;
    }
    if (!identifier.isNull()) emit clicked(identifier);
  };
  d->signalsReceiver.onClosed = [this](uint id) {
    QMutexLocker lock(&d->mu);
    std::erase_if(d->shown, [id](const auto& entry) { return entry.first == id; });
  };
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  // Connections by name are how the bus API takes signal handlers.
  bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), &d->signalsReceiver,
              SLOT(actionInvoked(uint, QString)));
  bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), &d->signalsReceiver,
              SLOT(notificationClosed(uint, uint)));
}

systemNotifier::~systemNotifier() = default;

bool systemNotifier::supported() {
  if (!QDBusConnection::sessionBus().isConnected()) return false;
  const QDBusReply<bool> owned = busCall(QStringLiteral("NameHasOwner"), {kService});
  if (owned.isValid() && owned.value()) return true;
  const QDBusReply<QStringList> activatable = busCall(QStringLiteral("ListActivatableNames"));
  return activatable.isValid() && activatable.value().contains(kService);
}

Error systemNotifier::show(const notificationRequest& request) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return Error(QStringLiteral("no session bus"));

  const QDBusReply<QStringList> capabilities =
      bus.call(QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities")),
               QDBus::Block, kCallTimeoutMs);
  // A service that did not answer this would not answer the notification either.
  if (!capabilities.isValid() && capabilities.error().type() == QDBusError::NoReply)
    return callError(capabilities.error());
  const bool markup = capabilities.isValid() && capabilities.value().contains(QStringLiteral("body-markup"));

  QString title = request.title;
  if (!request.subtitle.isEmpty()) title += QStringLiteral(" — ") + request.subtitle;
  QVariantMap hints;
  hints.insert(QStringLiteral("desktop-entry"), kAppId);
  if (request.silent) hints.insert(QStringLiteral("suppress-sound"), true);
  if (!request.image.isEmpty()) {
    const QImage image = thumbnail(request.image);
    if (!image.isNull()) hints.insert(QStringLiteral("image-data"), QVariant::fromValue(ImageData{image}));
  }

  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
  const QStringList actions{QStringLiteral("default"), locales::TrayShow()};
  call.setArguments({QStringLiteral("Vellumbox"), uint(0), kAppId, title,
                     markup ? escapeMarkup(request.body) : request.body, actions, hints, int(-1)});
  const QDBusReply<uint> reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
  if (!reply.isValid()) return callError(reply.error());

  QMutexLocker lock(&d->mu);
  d->shown.emplace_back(reply.value(), request.identifier);
  if (d->shown.size() > kRemembered) d->shown.pop_front();
  return {};
}

bool systemHasNotificationSettings() {
  return false;
}

Error openSystemNotificationSettings() {
  return Error(QStringLiteral("this desktop has no standard page of notification settings"));
}

#include "systemnotifier_unix.moc"
