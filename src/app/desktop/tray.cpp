#include "app/desktop/tray.h"

#include "app/application.h"
#include "app/desktop/login.h"
#include "app/desktop/trayhost.h"
#include "app/trace.h"
#include "app/updates/appupdater.h"
#include "core/log.h"
#include "locales/catalog_gen.h"
#include "locales/locales.h"
#include "ui/kit/pngimage.h"
#include "ui/stripview.h"

#include <QAction>
#include <QCoreApplication>
#include <QIcon>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QThreadPool>
#include <QWidget>

namespace {

QIcon drawnIcon() {
  // Drawn at build time in the two sizes a 32-pixel tray slot needs at scale 1 and 2.
  QIcon icon;
  icon.addPixmap(QPixmap::fromImage(readPngImage(QStringLiteral(":/vellumbox/tray/icon-32.png"))));
  icon.addPixmap(QPixmap::fromImage(readPngImage(QStringLiteral(":/vellumbox/tray/icon-64.png"))));
  return icon;
}

}  // namespace

trayIcon::trayIcon(Application& app) : QObject(&app), m_app(app) {}

QSystemTrayIcon* trayIcon::icon() const {
  return m_icon;
}

void trayIcon::setup() {
  // The menu's labels follow the interface language.
  connect(&locales::catalog(), &locales::Catalog::languageChanged, this, &trayIcon::updateMenu);
  const auto make = [this] {
    m_icon = new QSystemTrayIcon(drawnIcon(), this);
    m_icon->setToolTip(QStringLiteral("Vellumbox"));
    updateMenu();
    m_icon->show();
    // The icon goes before the event loop ends, so the tray host drops it at once.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { delete m_icon.data(); });
  };
  if (trayHostPresent()) return make();
  // A start at login often comes before the desktop's tray: the icon is made once it is
  // there (trayhost_*.cpp says why not before).
  vlog::line(QStringLiteral("vellumbox: tray: no system tray is available yet"));
  whenTrayHostAppears(this, make);
}

void trayIcon::updateMenu() {
  if (!m_icon) return;
  // One menu for the icon's whole life, its items replaced in place. Over D-Bus
  // (StatusNotifierItem) the host hears of a new layout only through the exported menu's
  // own change signals: a menu set in place of the old one leaves hosts that keep the
  // layout showing the old items, whose clicks then reach nothing.
  QMenu* menu = m_menu;
  if (!menu) {
    menu = new QMenu;
    menu->setAccessibleName(QStringLiteral("Vellumbox"));
    connect(menu, &QMenu::aboutToShow, menu, [menu] {
      QStringList labels;
      for (const QAction* action : menu->actions())
        labels << (action->isSeparator() ? QStringLiteral("-")
                   : action->isCheckable()
                       ? (action->isChecked() ? QStringLiteral("[x] ") : QStringLiteral("[ ] ")) +
                             action->text()
                       : action->text());
      qCDebug(lcTrace).noquote() << "vellumbox: tray menu:" << labels.join(QStringLiteral(" | "));
    });
    m_menu = menu;
  }
  for (QAction* action : menu->actions()) {
    menu->removeAction(action);
    // It may be the item whose action is running now.
    if (action->parent() == menu) action->deleteLater();
  }

  QString showLabel = locales::TrayShow();
  if (const QString& shortcut = m_app.shortcut(); !shortcut.isEmpty())
    showLabel += u'\t' + shortcut;  // the menu shows the part after the tab as the shortcut
  connect(menu->addAction(showLabel), &QAction::triggered, this, [this] { m_app.showPanel(); });
  connect(menu->addAction(locales::TraySettings()), &QAction::triggered, this,
          [this] { m_app.showSettings(); });
  // The update service's own item, fresh for each menu.
  if (appUpdater* updates = m_app.wiring().updates) menu->addAction(updates->MenuItem(menu));
  menu->addSeparator();

  QAction* login = menu->addAction(locales::PrefsLogin());
  login->setCheckable(true);
  login->setChecked(opensAtLogin());
  connect(login, &QAction::triggered, this, [this](bool on) {
    if (const Error error = setOpenAtLogin(on))
      vlog::line(QStringLiteral("vellumbox: open at login: %1").arg(error.message()));
    // Rebuilt once the menu has closed, so the mark shows what the system now reports.
    QMetaObject::invokeMethod(this, &trayIcon::updateMenu, Qt::QueuedConnection);
  });
  connect(menu->addAction(locales::PrefsClear()), &QAction::triggered, this, [this] { confirmClear(); });
  menu->addSeparator();

  QAction* quitItem = menu->addAction(locales::TrayQuit());
  quitItem->setMenuRole(QAction::QuitRole);
  connect(quitItem, &QAction::triggered, this, [this] { m_app.quit(); });

  if (m_icon->contextMenu() != menu) m_icon->setContextMenu(menu);
}

void trayIcon::confirmClear() {
  // A second request while the question is open brings the same dialog forward.
  if (m_clearDialog) {
    m_clearDialog->raise();
    m_clearDialog->activateWindow();
    return;
  }
  auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Vellumbox"), locales::ClearTitle());
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setInformativeText(locales::ClearDetail());
  QPushButton* cancel = box->addButton(locales::ClearCancel(), QMessageBox::RejectRole);
  QPushButton* clear = box->addButton(locales::ClearConfirm(), QMessageBox::DestructiveRole);
  box->setDefaultButton(cancel);
  box->setEscapeButton(cancel);
  // open() returns at once: the UI thread keeps running while the question waits for the
  // user, and the answer arrives in this handler. Escape and closing choose Cancel.
  connect(box, &QMessageBox::finished, this, [this, box, clear] {
    if (box->clickedButton() != clear) return;
    // Deleting the files takes the store's file lock: not on the UI thread.
    QThreadPool::globalInstance()->start([store = m_app.store()] { store->Clear(); });
  });
  m_clearDialog = box;
  box->open();
  qCDebug(lcTrace, "vellumbox: clear dialog shown");
}
