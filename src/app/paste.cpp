// Choosing an item in the panel: it goes back on the clipboard, to the top of the history,
// and, with direct pasting on, into the window that had the focus before the panel.

#include "app/application.h"
#include "app/writeitem.h"
#include "core/log.h"
#include "system/system.h"

#include <QThreadPool>
#include <chrono>
#include <thread>

namespace {

// Time for the panel to hide and the previous window to take the focus back.
constexpr std::chrono::milliseconds kPasteDelay{120};

// One task per paste, so quick pastes each type their own Ctrl+V.
void startPasteTask() {
  QThreadPool::globalInstance()->start([] {
    std::this_thread::sleep_for(kPasteDelay);
    const std::string error = sys::sendPaste();
    if (!error.empty()) vlog::line(QStringLiteral("vellumbox: paste: %1").arg(QString::fromStdString(error)));
  });
}

// Puts the item back on the clipboard and at the top of the history, and hides the panel
// with the focus going back; false, logged, when the clipboard could not be written.
bool choose(Application& app, const ItemPtr& item, bool plain) {
  if (!item) return false;
  if (const Error e = writeItem(*app.store, *item, plain)) {
    vlog::line(QStringLiteral("vellumbox: copy: %1").arg(e.message()));
    return false;
  }
  app.store->Touch(item->ID);
  app.hidePanel(true);
  return true;
}

}  // namespace

void Application::paste(const ItemPtr& item, bool plain) {
  if (choose(*this, item, plain) && settings->Get().PasteDirect) startPasteTask();
}

void Application::copyOnly(const ItemPtr& item) {
  choose(*this, item, false);
}
