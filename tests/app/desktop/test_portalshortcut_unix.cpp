// The shortcut text as the desktop's GlobalShortcuts portal takes it.

#include "app/desktop/portalshortcut_unix.h"

#include <QTest>

// Feeds shortcut texts to PortalShortcut::trigger and compares what it returns with the portal's
// spelling, one table row per case. A text that is not a shortcut gives an empty string.
class TestPortalShortcut : public QObject {
  Q_OBJECT
private slots:
  void trigger_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("trigger");
    QTest::newRow("the default") << QStringLiteral("Ctrl+Alt+V") << QStringLiteral("CTRL+ALT+v");
    QTest::newRow("modifiers in the portal's order")
        << QStringLiteral("Shift+Super+F1") << QStringLiteral("LOGO+SHIFT+F1");
    QTest::newRow("a named key by its XKB name") << QStringLiteral("Ctrl+Space") << QStringLiteral("CTRL+space");
    QTest::newRow("not a shortcut") << QStringLiteral("Ctrl+") << QString();
  }
  void trigger() {
    QFETCH(QString, text);
    // QTEST fetches the expected value from the "trigger" column itself.
    QTEST(PortalShortcut::trigger(text), "trigger");
  }
};

QTEST_APPLESS_MAIN(TestPortalShortcut)
#include "test_portalshortcut_unix.moc"
