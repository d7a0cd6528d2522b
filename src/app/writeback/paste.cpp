// Choosing an item in the panel: it goes back on the clipboard, to the top of the history,
// and, with direct pasting on, into the window that had the focus before the panel.

#include "app/writeback/paste.h"

#include "app/application.h"
#include "app/desktop/tray.h"
#include "app/notify/notifier.h"
#include "app/tasks.h"
#include "app/waylandside.h"
#include "app/writeback/writeitem.h"
#include "core/log.h"
#include "locales/catalog_gen.h"
#include "system/system.h"

#include <QSystemTrayIcon>
#include <QThreadPool>
#include <thread>

namespace pastetask {

void start(Clock::time_point requested, sys::PasteChord chord) {
  // One task per paste, so quick pastes each type their own keystroke.
  tasks::pastes().start([requested, chord] { run(requested, chord); });
}

bool run(Clock::time_point requested, sys::PasteChord chord) {
  const Clock::time_point due = requested + kDelay;
  std::this_thread::sleep_until(due);
  const auto late = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - due);
  if (late > kLateLimit) {
    vlog::line(QStringLiteral("vellumbox: paste: started %1 ms late; nothing was typed").arg(late.count()));
    return false;
  }
  const std::string error = sendPasteKeys(pasteRoute(), chord);
  if (error.empty()) return true;
  vlog::line(QStringLiteral("vellumbox: paste: %1").arg(QString::fromStdString(error)));
  return false;
}

}  // namespace pastetask

namespace {

// Nothing can type into the window that had the focus (a Wayland window without a
// virtual keyboard): the item stays on the clipboard and the user is told to paste it.
void showCopiedNote(Application& app) {
  const QString text = locales::PasteCopiedOnly();
  vlog::line(QStringLiteral("vellumbox: paste: copied only, nothing can type into that window"));
  notifier* n = app.wiring().note;
  if (n && n->supported()) {
    notificationRequest request;
    request.identifier = QStringLiteral("paste");
    request.title = text;
    request.silent = true;
    tasks::notifications().start([n, request] {
      const Error error = n->show(request);
      if (error && !isNotAllowed(error))
        vlog::line(QStringLiteral("vellumbox: notification: %1").arg(error.message()));
    });
  } else if (QSystemTrayIcon* icon = app.tray().icon()) {
    icon->showMessage(text, QString(), QSystemTrayIcon::NoIcon, 4000);
  }
}

// Puts the item back on the clipboard and at the top of the history, and hides the panel
// with the focus going back; false, logged, when the clipboard could not be written.
// primaryToo also fills the PRIMARY selection, for a terminal's Shift+Insert.
bool choose(Application& app, const ItemPtr& item, bool plain, bool primaryToo = false) {
  if (!item) return false;
  if (const Error e = writeItem(*app.store(), *item, plain, primaryToo)) {
    vlog::line(QStringLiteral("vellumbox: copy: %1").arg(e.message()));
    return false;
  }
  app.store()->Touch(item->ID);
  app.hidePanel(true);
  return true;
}

}  // namespace

void Application::paste(const ItemPtr& item, bool plain) {
  const bool direct = m_settings->Get().PasteDirect;
  // The window the paste goes to is known before the panel hides: it was saved on showing.
  const sys::PasteChord chord = direct ? sys::pasteChord() : sys::PasteChord::CtrlV;
  if (!choose(*this, item, plain, chord == sys::PasteChord::ShiftInsert) || !direct) return;
  if (pasteRoute() == PasteRoute::CopyOnly) return showCopiedNote(*this);
  pastetask::start(pastetask::Clock::now(), chord);
}

void Application::copyOnly(const ItemPtr& item) {
  choose(*this, item, false);
}
