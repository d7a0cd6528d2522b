// The application's side of copy notifications: whether to announce a copy, the task that
// shows it, and what a click does.

#include "app/application.h"
#include "app/notify/copied.h"
#include "app/notify/notifier.h"
#include "app/notify/systemnotifier.h"
#include "app/tasks.h"
#include "app/trace.h"
#include "core/log.h"

#include <QThreadPool>
#include <QWidget>
#include <atomic>
#include <memory>

namespace {
// Notifications queued or being shown.
std::atomic<int> g_waiting{0};
constexpr int kMaxWaiting = 4;
}  // namespace

void Application::notifyCopied(const Item& item, const QByteArray& imageBytes) {
  if (!m_settings->Get().Notify) return;
  notifier* n = m_wiring.note;
  if (!n) return;
  // A service that stops answering holds each notification for the length of a call's
  // timeout. Past a few waiting, a copy's notification is dropped: never the copy.
  if (g_waiting.fetch_add(1) >= kMaxWaiting) {
    g_waiting.fetch_sub(1);
    vlog::line(
        QStringLiteral("vellumbox: notification: dropped, the notification service is not keeping up"));
    return;
  }
  // Counted until the task is done or taken off the queue unrun.
  std::shared_ptr<void> waiting(nullptr, [](void*) { g_waiting.fetch_sub(1); });
  // Composed here, in the language of the moment; the task only hands it over, on a queue
  // of its own, so neither this capture nor the next ones wait for the system.
  tasks::notifications().start(
      [n, waiting = std::move(waiting), request = copiedNotification(item, imageBytes)] {
        const Error error = n->supported() ? n->show(request) : Error();
        if (error && !isNotAllowed(error))
          vlog::line(QStringLiteral("vellumbox: notification: %1").arg(error.message()));
      });
}

void Application::notificationClicked() {
  qCDebug(lcTrace, "vellumbox: notification clicked");
  if (m_panel)
    showPanel();
  else
    m_showOnReady = true;
}
