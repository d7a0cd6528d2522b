// The tray menu as the application builds it, on a real X server with a tray host (a
// private Xvfb and trayer): its items and their order, the shortcut beside the first,
// the open-at-login mark following the real state, and the labels following the language.
// Skips where Xvfb or trayer is missing.

#include "app/application.h"
#include "app/desktop/login.h"
#include "app/desktop/shortcuts.h"
#include "app/desktop/tray.h"
#include "app/updates/pluginupdater.h"
#include "app/updates/updateplugin.h"
#include "locales/locales.h"
#include "support/testapp.h"
#include "support/xvfbserver.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>

namespace {

class NoShortcuts : public shortcutRegistry {
public:
  Error register_(const QString&, std::function<void()>) override { return {}; }
  void unregister(const QString&) override {}
};

// What the menu shows: "-" for a separator, "[x] "/"[ ] " before a check box.
QStringList labels(const QMenu* menu) {
  QStringList out;
  for (const QAction* a : menu->actions())
    out << (a->isSeparator() ? QStringLiteral("-")
            : a->isCheckable()
                ? (a->isChecked() ? QStringLiteral("[x] ") : QStringLiteral("[ ] ")) + a->text()
                : a->text());
  return out;
}

}  // namespace

class TestTrayX11 : public QObject {
  Q_OBJECT

  QTemporaryDir m_dir;
  std::unique_ptr<Application> m_app;
  NoShortcuts m_keys;

  QMenu* menu() const { return m_app->tray().icon() ? m_app->tray().icon()->contextMenu() : nullptr; }
  QAction* item(const QString& label) const {
    for (QAction* a : menu()->actions())
      if (a->text() == label) return a;
    return nullptr;
  }

  void openApp(appWiring wiring) {
    m_app.reset();
    wiring.keys = &m_keys;
    m_app = openTestApp(m_dir.path(), std::move(wiring));
    QVERIFY(m_app);
    locales::catalog().setLanguage(QStringLiteral("en"));
    m_app->tray().setup();
    QVERIFY(menu());
  }

private slots:
  void initTestCase() {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) QSKIP("needs Xvfb and trayer");
    qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toUtf8());
  }
  void init() {
    openApp({});
  }
  void cleanup() {
    m_app.reset();
    QFile::remove(m_dir.filePath(QStringLiteral("config/autostart/vellumbox.desktop")));
  }

  // The eight items in order; the show item names the registered shortcut, as written.
  void items() {
    QCOMPARE(labels(menu()), (QStringList{"Show history", "Settings…", "-", "[ ] Open at login",
                                          "Clear history…", "-", "Quit Vellumbox"}));
    QVERIFY(!m_app->registerShortcut(QStringLiteral("ctrl+alt+v")));
    QCOMPARE(labels(menu()).first(), QStringLiteral("Show history\tctrl+alt+v"));
    QCOMPARE(menu()->actions().last()->menuRole(), QAction::QuitRole);
    QVERIFY(!m_app->registerShortcut(QString()));
    QCOMPARE(labels(menu()).first(), QStringLiteral("Show history"));
  }

  // With an update service, its own item comes third, and starts a check by hand (here
  // in a development build, which says so in the service's window).
  void updateItemSlot() {
    updates::Options options;
    options.version = QStringLiteral("1.0.0");
    options.program = QCoreApplication::applicationFilePath();
    options.dataDir = m_dir.filePath(QStringLiteral("updates"));
    auto plugin = std::move(updates::UpdatePlugin::Register(options)).value();
    pluginUpdater service(*plugin);
    appWiring wiring;
    wiring.updates = &service;
    openApp(std::move(wiring));
    QCOMPARE(labels(menu()).mid(0, 4), (QStringList{"Show history", "Settings…", "Check for updates…", "-"}));
    item(QStringLiteral("Check for updates…"))->trigger();
    QTRY_VERIFY(plugin->window() && plugin->window()->isVisible());
    m_app.reset();  // before the service it was given
  }

  // The mark is what the system reports: the entry written by the item, and one written
  // or removed behind the program's back once the menu is rebuilt.
  void loginMark() {
    item(QStringLiteral("Open at login"))->trigger();
    QTRY_VERIFY(item(QStringLiteral("Open at login")) && item(QStringLiteral("Open at login"))->isChecked());
    const QString entry = m_dir.filePath(QStringLiteral("config/autostart/vellumbox.desktop"));
    QVERIFY(QFile::exists(entry));
    QVERIFY(opensAtLogin());

    QVERIFY(QFile::remove(entry));
    m_app->tray().updateMenu();
    QVERIFY(!item(QStringLiteral("Open at login"))->isChecked());

    // A failed change leaves the mark as the system has it.
    QVERIFY(QDir().mkpath(entry));  // a folder where the entry goes: the rename fails
    item(QStringLiteral("Open at login"))->trigger();
    QTest::qWait(50);
    QVERIFY(!item(QStringLiteral("Open at login"))->isChecked());
    QDir(entry).removeRecursively();
  }

  // Switching the language relabels the whole menu at once.
  void languageSwitch() {
    locales::catalog().setLanguage(QStringLiteral("es"));
    const QStringList spanish = labels(menu());
    locales::catalog().setLanguage(QStringLiteral("en"));
    QCOMPARE(spanish.size(), 7);
    QCOMPARE(spanish[0], locales::formatIn(QStringLiteral("es"), "trayShow", {}));
    QCOMPARE(spanish[6], locales::formatIn(QStringLiteral("es"), "trayQuit", {}));
    QVERIFY(spanish[0] != QStringLiteral("Show history"));
    QCOMPARE(labels(menu())[0], QStringLiteral("Show history"));
  }
};

// A display with a tray host before the toolkit starts.
int main(int argc, char** argv) {
  XvfbServer x;
  QProcess trayer;
  if (!QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() &&
      !QStandardPaths::findExecutable(QStringLiteral("trayer")).isEmpty() && x.start().isEmpty()) {
    trayer.start(QStringLiteral("trayer"), {QStringLiteral("--SetDockType"), QStringLiteral("false")});
    trayer.waitForStarted();
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
  }
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  // trayer takes the tray selection a moment after it starts.
  for (int i = 0; i < 500 && trayer.state() == QProcess::Running && !QSystemTrayIcon::isSystemTrayAvailable();
       ++i)
    QTest::qWait(10);
  TestTrayX11 test;
  const int status = QTest::qExec(&test, argc, argv);
  trayer.terminate();
  trayer.waitForFinished(2000);
  return status;
}

#include "test_tray_x11.moc"
