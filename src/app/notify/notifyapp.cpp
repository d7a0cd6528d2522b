// The application's side of copy notifications: whether to announce a copy, the task that
// shows it, and what a click does.

#include "app/application.h"
#include "app/notify/copied.h"
#include "app/notify/notifier.h"
#include "app/notify/systemnotifier.h"
#include "app/trace.h"
#include "core/log.h"

#include <QThreadPool>
#include <QWidget>

void Application::notifyCopied(const Item& item, const QByteArray& imageBytes) {
  if (!settings->Get().Notify) return;
  notifier* n = note;
  if (!n || !n->supported()) return;
  // Composed here, in the language of the moment; the task only hands it over, so the
  // capture never waits for the system.
  QThreadPool::globalInstance()->start([n, request = copiedNotification(item, imageBytes)] {
    const Error error = n->show(request);
    if (error && !isNotAllowed(error))
      vlog::line(QStringLiteral("vellumbox: notification: %1").arg(error.message()));
  });
}

void Application::notificationClicked() {
  qCDebug(lcTrace, "vellumbox: notification clicked");
  if (panel)
    showPanel();
  else
    showOnReady = true;
}

void Application::openNotificationSettings() {
  if (const Error error = openSystemNotificationSettings())
    vlog::line(QStringLiteral("vellumbox: open notification settings: %1").arg(error.message()));
}
