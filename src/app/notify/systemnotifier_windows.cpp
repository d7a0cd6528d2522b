// Notifications on Windows: the tray icon's messages (a toast on Windows 10 and later),
// shown on the UI thread. Qt asks for no silent flag there, so the system's notification
// sound plays as for any other message.

#include "app/notify/systemnotifier.h"
#include "system/system.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QThread>
#include <QUrl>
#include <QVariant>

namespace {

constexpr int kImageSide = 256;

// Runs fn on the UI thread and waits for it; at once when already there.
template <class Fn>
void onUiThread(QObject* context, Fn fn) {
  if (QThread::currentThread() == context->thread())
    fn();
  else
    QMetaObject::invokeMethod(context, fn, Qt::BlockingQueuedConnection);
}

}  // namespace

struct systemNotifier::Private {
  std::function<QSystemTrayIcon*()> trayIcon;
  QSystemTrayIcon* connected = nullptr;  // UI thread
};

systemNotifier::systemNotifier(std::function<QSystemTrayIcon*()> trayIcon, QObject* parent)
    : QObject(parent), d(std::make_unique<Private>()) {
  d->trayIcon = std::move(trayIcon);
}

systemNotifier::~systemNotifier() = default;

bool systemNotifier::supported() {
  bool ok = false;
  onUiThread(this, [&] {
    QSystemTrayIcon* icon = d->trayIcon ? d->trayIcon() : nullptr;
    ok = icon && QSystemTrayIcon::supportsMessages();
  });
  return ok;
}

Error systemNotifier::show(const notificationRequest& request) {
  // The tray takes every message without a word: a refusal is known only from the
  // settings that cause it.
  if (!sys::notificationsBlocked().empty()) return notAllowedError();
  QIcon picture;
  if (!request.image.isEmpty()) {
    QImage image = QImage::fromData(request.image);
    if (!image.isNull()) {
      if (image.width() > kImageSide || image.height() > kImageSide)
        image = image.scaled(kImageSide, kImageSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
      picture = QIcon(QPixmap::fromImage(image));
    }
  }
  Error error;
  onUiThread(this, [&] {
    QSystemTrayIcon* icon = d->trayIcon ? d->trayIcon() : nullptr;
    if (!icon) {
      error = Error(QStringLiteral("there is no tray icon to show it from"));
      return;
    }
    // The tray has one message at a time, so a click is always the latest one's.
    if (d->connected != icon) {
      d->connected = icon;
      connect(icon, &QSystemTrayIcon::messageClicked, this,
              [this, icon] { emit clicked(icon->property("vellumboxMessage").toString()); });
    }
    icon->setProperty("vellumboxMessage", request.identifier);
    QString title = request.title;
    if (!request.subtitle.isEmpty()) title += QStringLiteral(" — ") + request.subtitle;
    if (picture.isNull())
      icon->showMessage(title, request.body, QSystemTrayIcon::Information, 0);
    else
      icon->showMessage(title, request.body, picture, 0);
  });
  return error;
}

bool systemHasNotificationSettings() {
  return true;
}

Error openSystemNotificationSettings() {
  if (!QDesktopServices::openUrl(QUrl(QStringLiteral("ms-settings:notifications"))))
    return Error(QStringLiteral("the system did not open ms-settings:notifications"));
  return {};
}
